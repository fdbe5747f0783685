// Within index.html, before page.js: a page.js that is no script (a host's error page in its
// place) is said by the page's own note; the browser's report of it is kept from the console.
addEventListener('error', function (e) {
  if (document.querySelector('#note .late') && e.error instanceof SyntaxError &&
      /\/page\.js(\?|$)/.test(e.filename || '')) {
    e.preventDefault();
  }
});
