// The page around the game: the picture fitted to the screen, the page's own controls (the close
// button's stand-in and full screen), the data file beside the page handed to the game, every
// refusal and failure said on the page, and a new game once one has ended.
'use strict';

(function () {
  // The game's own facts, written in by the build from its constants: the picture's size in its
  // own pixels, the data file's name, and the largest file the game opens (bytes, and the bound
  // of its stream in MB, as the game names it).
  var picture_w = @screen_w@, picture_h = @screen_h@;
  var data_name = '@data_file_name@';
  var data_room = @data_file_max_bytes@, data_room_mb = @data_stream_max_mb@;
  var folder_shown = @page_folder_shown@; // the page's folder in a refusal, characters at most
  // The program's memory as it is linked, in 64 KB pages: at its start, and the most it grows to.
  var memory_pages = @page_memory_pages@, memory_most_pages = @page_memory_most_pages@;
  var whole_fill = 0.95;  // a whole multiple is shown where it fills this much of what fits
  var crisp_from = 2;     // device pixels a picture pixel covers, from which it is shown crisp
  var note = document.getElementById('note');
  var controls = document.getElementById('controls');
  var end_button = document.getElementById('end');
  var full_button = document.getElementById('full');
  var game = null; // the game now played, while it runs
  var stall_ms = 15000; // a download that brings nothing for this long has stopped coming
  // Every game's memory and, fetched once, its compiled program: an ended game's own stay
  // until the browser collects them, and Firefox may not for many games.
  var memory = null, compiled = null;

  // The refusal of a program file that did not come whole.
  function unusable(name) {
    return 'Nie mozna uruchomic gry: plik ' + name + ' jest niedostepny lub uszkodzony.';
  }

  // The script runs: the note's lines for a page whose script never ran are not for this one.
  Array.prototype.forEach.call(note.querySelectorAll('.late, noscript'), function (line) {
    note.removeChild(line);
  });

  // The page's folder, as the game names where it looks for its data file.
  // Too long to show whole, its start and its end: the reason after it stays in view.
  function folder() {
    var whole = location.href.replace(/[?#].*$/, '').replace(/[^/]*$/, '');
    if (whole.length <= folder_shown) return whole;
    var half = Math.floor((folder_shown - 3) / 2);
    return whole.slice(0, half) + '...' + whole.slice(whole.length - half);
  }

  // The picture's scale (CSS px a picture pixel) for a room of w x h CSS px: a whole multiple of
  // the picture's pixels where one fills it, otherwise the exact fit; and whether it is crisp.
  function scale_for(w, h) {
    var ratio = window.devicePixelRatio || 1;
    var exact = Math.max(Math.min(w / picture_w, h / picture_h), 0);
    var device = exact * ratio;
    if (device >= 1 && Math.floor(device) / device >= whole_fill) {
      return {scale: Math.floor(device) / ratio, crisp: true};
    }
    return {scale: exact, crisp: device >= crisp_from};
  }

  // The safe area's insets (a notch, rounded corners, the home bar), in CSS px.
  function insets() {
    var style = getComputedStyle(document.getElementById('safe'));
    return {top: parseFloat(style.paddingTop) || 0, right: parseFloat(style.paddingRight) || 0,
            bottom: parseFloat(style.paddingBottom) || 0, left: parseFloat(style.paddingLeft) || 0};
  }

  // The page's controls laid out as a row or a column at the top right corner of a window
  // `room_w` CSS px wide, inside the safe area; the box they take, in CSS px. (From their size:
  // where they are is not yet laid out anew while the window changes.)
  function place_controls(column, room_w) {
    controls.classList.toggle('column', column);
    return {left: room_w - controls.offsetWidth, top: 0, right: room_w,
            bottom: controls.offsetHeight};
  }

  // The picture as large as it can be inside the safe area with no control over any pixel of
  // it: centred where the controls fit beside it in their corner, as a row or a column;
  // otherwise beside a strip the controls take, above it or at its side, whichever leaves the
  // larger picture. Each picture pixel a crisp square where it covers at least two device
  // pixels, smooth below. Placed on whole device pixels.
  function fit() {
    var canvas = document.getElementById('game');
    var ratio = window.devicePixelRatio || 1;
    var room_w = document.documentElement.clientWidth || window.innerWidth;
    var room_h = document.documentElement.clientHeight || window.innerHeight;
    var safe = insets();
    var area = {left: safe.left, top: safe.top, right: room_w - safe.right,
                bottom: room_h - safe.bottom};
    // The picture of `fitted` centred in a box.
    var centred = function (box, fitted) {
      var w = picture_w * fitted.scale, h = picture_h * fitted.scale;
      var left = Math.round((box.left + (box.right - box.left - w) / 2) * ratio) / ratio;
      var top = Math.round((box.top + (box.bottom - box.top - h) / 2) * ratio) / ratio;
      return {left: left, top: top, right: left + w, bottom: top + h, fitted: fitted};
    };
    var apart = function (a, b) {
      return a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
    };
    var whole = centred(area, scale_for(area.right - area.left, area.bottom - area.top));
    var best = null, column = false;
    if (controls.hidden) {
      best = whole;
    } else {
      var row_box = place_controls(false, room_w), column_box = place_controls(true, room_w);
      if (apart(whole, row_box)) {
        best = whole;
      } else if (apart(whole, column_box)) {
        best = whole;
        column = true;
      } else {
        var below = {left: area.left, top: row_box.bottom, right: area.right,
                     bottom: area.bottom};
        var beside = {left: area.left, top: area.top, right: column_box.left,
                      bottom: area.bottom};
        var a = centred(below, scale_for(below.right - below.left, below.bottom - below.top));
        var b = centred(beside,
                        scale_for(beside.right - beside.left, beside.bottom - beside.top));
        column = b.fitted.scale > a.fitted.scale;
        best = column ? b : a;
      }
      place_controls(column, room_w);
    }
    canvas.style.width = picture_w * best.fitted.scale + 'px';
    canvas.style.height = picture_h * best.fitted.scale + 'px';
    canvas.style.left = best.left + 'px';
    canvas.style.top = best.top + 'px';
    canvas.style.visibility = 'visible';
    canvas.classList.toggle('crisp', best.fitted.crisp);
  }

  function show(text) {
    note.textContent = text;
    note.hidden = false;
  }

  // A refusal as the game shows its own: the program's words, then nothing more to play; in
  // the console too, as the program writes its own there.
  function refuse(text) {
    controls.hidden = true;
    show('@refusal_heading@\n' + text);
    console.warn('trasa: ' + text);
  }

  // The game stopped, or never started, for a fault of the page's files or the browser.
  function failed(text) {
    game = null;
    controls.hidden = true;
    show(text + ' Zaladuj strone ponownie.');
    console.warn('trasa: ' + text);
  }

  // What is arriving, said while it loads: the file, and its kilobytes so far and in all.
  function loading(name, got, total) {
    show('Wczytywanie gry: ' + name + ', ' + Math.floor(got / 1024) +
         (total > 0 ? ' z ' + Math.ceil(total / 1024) : '') + ' KB...');
  }

  // A file of the site's, read as it arrives with its progress said, to at most `room` bytes.
  // Fails with 'stopped' where nothing has come for stall_ms (headers included), 'lost' where
  // the connection failed, 'too large' past the room, or the response where it is not ok; null
  // for a file the site does not have.
  function download(name, cache, room) {
    var stopper = window.AbortController ? new AbortController() : null;
    var stalled = false, timer = 0;
    var waiting = function () {
      clearTimeout(timer);
      timer = setTimeout(function () {
        stalled = true;
        if (stopper) stopper.abort();
      }, stall_ms);
    };
    waiting();
    loading(name, 0, 0);
    var options = {cache: cache};
    if (stopper) options.signal = stopper.signal;
    return fetch(name, options).then(function (response) {
      if (response.status === 404) return null;
      if (!response.ok) throw response;
      var total = Number(response.headers.get('Content-Length')) || 0;
      if (total > room) {
        if (response.body) response.body.cancel().catch(function () {});
        throw 'too large';
      }
      if (!response.body || !response.body.getReader) {
        return response.arrayBuffer().then(function (b) {
          if (b.byteLength > room) throw 'too large';
          return new Uint8Array(b);
        });
      }
      var reader = response.body.getReader(), parts = [], size = 0;
      var next = function () {
        waiting();
        return reader.read().then(function (part) {
          if (part.done) {
            var bytes = new Uint8Array(size), at = 0;
            parts.forEach(function (p) { bytes.set(p, at); at += p.length; });
            return bytes;
          }
          size += part.value.length;
          if (size > room) {
            reader.cancel().catch(function () {});
            throw 'too large';
          }
          parts.push(part.value);
          loading(name, size, total);
          return next();
        });
      };
      return next();
    }).then(function (bytes) {
      clearTimeout(timer);
      return bytes;
    }, function (why) {
      clearTimeout(timer);
      throw stalled ? 'stopped' : typeof why === 'string' || why instanceof Response ? why
                                                                                  : 'lost';
    });
  }

  // The data file: the one this page carries, or the one beside it, fetched no further than the
  // game takes; null where the site has none, which the game then says itself.
  function data_file() {
    if (window.trasa_data) {
      var text = atob(window.trasa_data), bytes = new Uint8Array(text.length);
      for (var i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
      return Promise.resolve(bytes);
    }
    var opening = 'cannot open ' + data_name + ' in ' + folder() + ': ';
    return download(data_name, 'no-store', data_room).then(function (bytes) {
      if (bytes) fetched[data_name] = bytes;
      return bytes;
    }, function (why) {
      if (why === 'too large') {
        throw data_name + ' in ' + folder() + ' is damaged: it is larger than ' + data_room_mb +
              ' MB';
      }
      if (why === 'stopped') {
        throw opening + 'the site stopped sending it (load the page again; check the ' +
              'connection if it stops again)';
      }
      if (why instanceof Response) {
        throw opening + 'the site answered ' + why.status + ' ' + why.statusText +
              ' (load the page again)';
      }
      throw opening + 'the connection to the site failed (load the page again)';
    });
  }

  // The program's WebAssembly, fetched with its progress said, for a page that does not carry
  // it: the loader's own fetch says nothing while it comes, and nothing when it stops. Compiled
  // once, for every game the page plays.
  function program_wasm(imports, receive) {
    var made;
    if (compiled) {
      made = WebAssembly.instantiate(compiled, imports).then(function (instance) {
        return {instance: instance, module: compiled};
      });
    } else {
      made = download('trasa.wasm', 'default', Infinity).then(function (bytes) {
        if (!bytes) throw 'lost';
        fetched['trasa.wasm'] = bytes;
        loading('trasa.wasm', bytes.length, bytes.length);
        return WebAssembly.instantiate(bytes, imports);
      });
    }
    made.then(function (program) {
      compiled = program.module;
      receive(program.instance, program.module);
    }, function (why) {
      failed(why === 'stopped' ? 'Nie mozna uruchomic gry: plik trasa.wasm przestal ' +
                                 'nadchodzic z witryny; sprawdz polaczenie.'
                               : unusable('trasa.wasm'));
    });
    return {}; // the exports come to `receive`
  }

  // A game from its title, on a canvas of its own; the last game has let go of everything, and
  // its memory, cleared, is this one's.
  function play(bytes) {
    try {
      if (memory) new Uint8Array(memory.buffer).fill(0);
      else memory = new WebAssembly.Memory({initial: memory_pages, maximum: memory_most_pages});
    } catch (e) {
      failed('Nie mozna uruchomic gry: przegladarka nie dala jej pamieci (zamknij inne karty).');
      return;
    }
    var old = document.getElementById('game');
    var canvas = old.cloneNode(false);
    old.parentNode.replaceChild(canvas, old);
    old.width = old.height = 0; // its pixels let go now, not when the browser next collects
    controls.hidden = false;
    fit();
    var ready = false;
    var options = {
      canvas: canvas,
      wasmMemory: memory,
      keys: ['Escape'], // the one key the game reads: every other is the browser's
      preRun: [function (module) {
        if (bytes) module.FS.writeFile('/' + data_name, bytes);
      }],
      // What the page said while the game loaded stays until the game has a picture of its own.
      onFirstPicture: function () {
        note.hidden = true;
        keep_offline();
      },
      // "Zakoncz" acts only while the game says it means something: in a level.
      onCloseOffered: function (offered) { end_button.disabled = !offered; },
      onMessage: function (text) { // a refusal, as a message box shows it; the game then ends
        game = null;
        controls.hidden = true;
        show(text);
      },
      onAbort: function (what) {
        failed(ready ? 'Gra zatrzymala sie z bledem (' + what + ').'
                     : unusable('trasa.wasm'));
      },
      print: function (text) { console.log(text); },
      printErr: function (text) { console.warn(text); }
    };
    if (!window.trasa_data) options.instantiateWasm = program_wasm;
    var program = start_trasa(options);
    program.then(function (module) {
      ready = true;
      game = module;
      // main returns once the player quits: the library's exit routine runs, as at the end of
      // a process, and the page says the game has ended. A refusal ends it with exit(), its
      // words already shown.
      var stopped = function (why) {
        if (!why || why.name !== 'ExitStatus') failed('Gra zatrzymala sie z bledem (' + why + ').');
      };
      var running;
      try {
        running = module.ccall('main', 'number', [], [], {async: true});
      } catch (why) {
        stopped(why); // a refusal made before the program first slept ends it there and then
        return;
      }
      running.then(function (status) {
        game = null;
        module._allegro_exit();
        if (status === 0) ended();
      }, stopped);
    }, function () {}); // said by onAbort
  }

  // The player quit: the page says so, and a click, a tap or a key starts a new game; of a new
  // build, where the site has one and it came whole meanwhile.
  function ended() {
    controls.hidden = true;
    show('Koniec gry. Kliknij, dotknij ekranu lub nacisnij klawisz, aby zagrac od nowa.');
    var looked = look_for_new_build();
    var again = function (e) {
      if (e.type === 'keydown' && (e.key === 'Tab' || e.ctrlKey || e.altKey || e.metaKey)) {
        return;
      }
      e.preventDefault();
      window.removeEventListener('pointerdown', again);
      window.removeEventListener('keydown', again);
      looked.then(function () {
        if (renewed) location.reload();
        else start();
      });
    };
    // Heard from the moment the page says so: the quit's own press has long been handled,
    // and a listener put on later, by a timer, missed a press made before the timer ran (a
    // loaded browser runs timers late after a touch).
    window.addEventListener('pointerdown', again);
    window.addEventListener('keydown', again);
  }

  function start() {
    data_file().then(play, refuse);
  }

  // The page's own files kept by its service worker for play with no network: a served page
  // only (one from disk, or the page in one file, has nothing to keep), registered once the
  // game is on the screen so that it takes nothing from the first load. A build that takes over
  // while this page loads would mix its files with this one's: the page loads anew at once; one
  // that takes over later, at the player's next new game.
  var keeper = null; // the browser's service workers, where this page may have one
  try {
    if (!window.trasa_data && window.isSecureContext && navigator.serviceWorker) {
      keeper = navigator.serviceWorker;
    }
  } catch (e) {} // a browser that refuses them here (a private window) throws
  var shown = false, renewed = false;
  if (keeper) {
    keeper.addEventListener('controllerchange', function () {
      if (shown) renewed = true;
      else location.reload();
    });
  }
  // The site asked whether it has a new build (the browser asks only when a page is opened):
  // settled once a new build's worker has taken the page over, or failed to, or there is none;
  // a site that stops answering is waited for no longer than a stalled download.
  function look_for_new_build() {
    if (!keeper) return Promise.resolve();
    var looked = keeper.getRegistration().then(function (registration) {
      if (!registration) return undefined;
      return registration.update().then(function () {
        var worker = registration.installing || registration.waiting;
        if (!worker) return undefined;
        return new Promise(function (done) {
          var settled = function () {
            if (worker.state === 'activated') renewed = true;
            if (worker.state === 'activated' || worker.state === 'redundant') done();
          };
          worker.addEventListener('statechange', settled);
          settled();
        });
      });
    }).catch(function () {});
    return Promise.race([looked, new Promise(function (done) { setTimeout(done, stall_ms); })]);
  }
  function keep_offline() {
    if (shown) return;
    shown = true;
    if (!keeper) return;
    hand_over().then(function () {
      return keeper.register('offline.js');
    }).catch(function () {});
  }

  // The files this page fetched, left for a service worker not yet installed to keep instead of
  // fetching them again. Where the browser has no room even for them, no worker is installed
  // this visit: it could keep nothing, and would only fetch every file a second time.
  var handed = 'trasa-handed'; // the cache the page leaves them in; the worker empties it
  var fetched = {}; // name: the bytes that came, until handed over
  var types = {'trasa.js': 'text/javascript', 'trasa.wasm': 'application/wasm'};
  function hand_over() {
    var given = fetched;
    fetched = {};
    if (keeper.controller || !window.caches) return Promise.resolve();
    return caches.open(handed).then(function (cache) {
      return Promise.all(Object.keys(given).map(function (name) {
        var type = types[name] || 'application/octet-stream';
        return cache.put(name, new Response(given[name], {headers: {'Content-Type': type}}));
      }));
    }).catch(function (why) {
      return caches.delete(handed).then(function () { throw why; });
    });
  }

  // The page's stand-in for the window's close button: the game hears of it as the desktop's.
  end_button.addEventListener('click', function () {
    end_button.blur();
    if (game) game.closeButton();
  });

  // Full screen where the browser offers it for a page.
  var root = document.documentElement;
  var enter_full = root.requestFullscreen || root.webkitRequestFullscreen;
  var leave_full = document.exitFullscreen || document.webkitExitFullscreen;
  var full_now = function () {
    return document.fullscreenElement || document.webkitFullscreenElement;
  };
  full_button.hidden = !(enter_full && (document.fullscreenEnabled ||
                                       document.webkitFullscreenEnabled));
  full_button.addEventListener('click', function () {
    full_button.blur();
    var asked = full_now() ? leave_full.call(document) : enter_full.call(root);
    if (asked && asked.catch) asked.catch(function () {});
  });
  var full_changed = function () {
    full_button.textContent = full_now() ? 'Okno' : 'Pelny ekran';
    fit();
  };
  document.addEventListener('fullscreenchange', full_changed);
  document.addEventListener('webkitfullscreenchange', full_changed);

  // A window's change may come in steps (its size, then its device pixels), and on a busy
  // machine the last of them may reach the page after its events: the picture is fitted at
  // once, again at the next frame, and once more when the window has been still a moment.
  var settle_ms = 250, settling = 0;
  var refit = function () {
    fit();
    requestAnimationFrame(fit);
    clearTimeout(settling);
    settling = setTimeout(fit, settle_ms);
  };
  window.addEventListener('resize', refit);
  // The safe area can change with no resize (the insets a device gives as it turns): the probe
  // whose padding they are changes its size with them. The page's own box is watched too: its
  // change is seen once laid out, where a resize event may come while the old size still holds.
  if (window.ResizeObserver) {
    var watcher = new ResizeObserver(refit);
    watcher.observe(document.getElementById('safe'), {box: 'border-box'});
    watcher.observe(document.documentElement);
  }
  window.addEventListener('orientationchange', refit);
  document.addEventListener('contextmenu', function (e) { e.preventDefault(); });

  // The program, unless the page carries it already; the game from its title once it is there.
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    failed('Ta przegladarka nie uruchamia WebAssembly, a gra go potrzebuje: wlacz je albo ' +
           'otworz strone w innej przegladarce.');
    return;
  }
  var missing = unusable('trasa.js');
  if (typeof start_trasa === 'function') {
    start();
    return;
  }
  // Fetched with its progress said, as a script element says nothing while it comes and
  // nothing when it stops; then run from the bytes that came.
  download('trasa.js', 'default', Infinity).then(function (bytes) {
    if (!bytes) throw 'lost';
    fetched['trasa.js'] = bytes;
    var address = URL.createObjectURL(new Blob([bytes], {type: 'text/javascript'}));
    var program = document.createElement('script');
    // Bytes that are no program (a host's error page, a file cut short) fail as the browser
    // reads them: refused in the page's words, and taken here, so that the browser reports
    // nothing of its own.
    var broken = false;
    var not_a_program = function (e) {
      if (e.filename !== address) return;
      e.preventDefault();
      broken = true;
    };
    window.addEventListener('error', not_a_program);
    var done = function () {
      window.removeEventListener('error', not_a_program);
      URL.revokeObjectURL(address);
    };
    program.src = address;
    program.onload = function () {
      done();
      if (!broken && typeof start_trasa === 'function') start();
      else failed(missing);
    };
    program.onerror = function () {
      done();
      failed(missing);
    };
    document.body.appendChild(program);
  }).catch(function (why) {
    failed(why === 'stopped' ? 'Nie mozna uruchomic gry: plik trasa.js przestal nadchodzic z ' +
                               'witryny; sprawdz polaczenie.' : missing);
  });
})();
