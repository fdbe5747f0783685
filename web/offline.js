// The page's service worker: the page's own files kept, one build whole, so that a page opened
// once starts and plays with no network; a new build replaces them whole on a visit online.
'use strict';

// This build's files (beside this script, by name) and each one's SHA-256, written in by the
// build; the build's own name is made from them.
var kept = @kept_files@;
var shelf = 'trasa-@build_id@'; // the cache that holds this build, and nothing else
var handed = 'trasa-handed'; // where the page that installs this worker leaves what it fetched

// The hexadecimal SHA-256 of a file's bytes.
function digest(bytes) {
  return crypto.subtle.digest('SHA-256', bytes).then(function (sum) {
    return Array.prototype.map.call(new Uint8Array(sum), function (b) {
      return (b + 0x100).toString(16).slice(1);
    }).join('');
  });
}

// Every file of the build, the page's own copy where it left one, else fetched anew (the HTTP
// cache asked whether its copy still holds), checked against its sum: a site caught between
// two builds, or a file cut short, leaves this worker uninstalled and the build kept before in
// use.
self.addEventListener('install', function (event) {
  event.waitUntil(Promise.all([caches.open(shelf), caches.open(handed)]).then(function (open) {
    return Promise.all(Object.keys(kept).map(function (name) {
      return taken(open[1], name).then(function (file) {
        return open[0].put(name, new Response(file.bytes, {headers: file.headers}));
      });
    }));
  }).then(function () {
    return caches.delete(handed);
  }).then(function () {
    return self.skipWaiting();
  }, function (why) {
    return Promise.all([caches.delete(shelf), caches.delete(handed)]).then(function () {
      throw why;
    });
  }));
});

// A file fetched from `address` with the HTTP cache's rule `how`, checked against the sum of
// the file `name`; one that does not come whole, or is not this build's, is an error.
function fetched(name, address, how) {
  return fetch(address, {cache: how}).then(function (response) {
    if (!response.ok) throw new Error(name + ': ' + response.status);
    return response.arrayBuffer().then(function (bytes) {
      return digest(bytes).then(function (sum) {
        if (sum !== kept[name]) throw new Error(name + ' is not of this build');
        return {bytes: bytes, headers: response.headers};
      });
    });
  });
}

// A file of this build: the copy the page that installs this worker fetched and left in
// `handed`, where it is this build's; else the copy the browser keeps of what it loaded for
// the page (index.html, page.js and the others the page did not fetch itself), where that is
// this build's; else the site's.
function taken(given, name) {
  return given.match(name).then(function (found) {
    if (!found) return undefined;
    return found.arrayBuffer().then(function (bytes) {
      return digest(bytes).then(function (sum) {
        return sum === kept[name] ? {bytes: bytes, headers: found.headers} : undefined;
      });
    });
  }).then(function (file) {
    // The browser keeps index.html under the page's folder, where the page was opened.
    var loaded = name === 'index.html' ? './' : name;
    return file || fetched(name, loaded, 'force-cache').catch(function () {
      return fetched(name, name, 'no-cache');
    });
  });
}

// Once this build is whole, the builds kept before are let go, and the pages open take their
// files from this one (the page itself reloads where it must not mix the two).
self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.indexOf('trasa-') === 0 && name !== shelf;
    }).map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

// The page's own files from the kept build, the page's folder itself as its index.html; the
// network for anything else, and for a file the cache has lost. Each kept file is checked
// against its sum as it is served: an entry damaged since it was kept is dropped and the file
// taken from the site instead, and kept again where the site's copy is this build's.
self.addEventListener('fetch', function (event) {
  var request = event.request;
  var url = new URL(request.url);
  var folder = new URL('./', self.registration.scope);
  if (request.method !== 'GET' || url.origin !== folder.origin ||
      url.pathname.indexOf(folder.pathname) !== 0) {
    return;
  }
  var name = url.pathname.slice(folder.pathname.length) || 'index.html';
  if (!Object.prototype.hasOwnProperty.call(kept, name)) return;
  event.respondWith(caches.open(shelf).then(function (cache) {
    return cache.match(name).then(function (found) {
      if (!found) return fetch(request);
      return found.clone().arrayBuffer().then(digest).then(function (sum) {
        if (sum === kept[name]) return found;
        return cache.delete(name).then(function () { return mended(cache, name, request); });
      });
    });
  }));
});

// What the page says in its own place when its kept copy is damaged and the site cannot be
// reached: the browser's own page for a failed load would say nothing of either.
var damaged_page = '<!DOCTYPE html><html lang="pl"><head><meta charset="utf-8">' +
    '<meta name="viewport" content="width=device-width, initial-scale=1"><title>Trasa</title>' +
    '</head><body><p id="note">Kopia gry zapisana w tej przegladarce jest uszkodzona, a ' +
    'witryny nie mozna teraz osiagnac: polacz sie z siecia i zaladuj strone ponownie.</p>' +
    '</body></html>';

// A damaged entry's file from the site, kept again where it is this build's (one of a newer
// build is the next worker's to keep). With the site out of reach, the page itself is said
// damaged in the page's words, and any other file fails as a file the site cannot give does.
function mended(cache, name, request) {
  return fetch(request).then(function (response) {
    if (!response.ok) return response;
    return response.clone().arrayBuffer().then(digest).then(function (sum) {
      if (sum !== kept[name]) return response;
      return cache.put(name, response.clone()).then(function () { return response; });
    });
  }, function (why) {
    if (name !== 'index.html') throw why;
    return new Response(damaged_page, {headers: {'Content-Type': 'text/html; charset=utf-8'}});
  });
}
