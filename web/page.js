// The page around the game: the picture scaled to the window, the data file beside the page
// handed to the game, its refusals shown, and a new game once it has ended.
'use strict';

(function () {
  var picture_w = 800, picture_h = 600; // the game's picture, in its own pixels
  var note = document.getElementById('note');

  // The largest size that fits the window: whole multiples of the picture's pixels, crisp,
  // where it is larger; smoothly scaled where it must be smaller.
  function fit(canvas) {
    var ratio = window.devicePixelRatio || 1;
    var scale = Math.min(window.innerWidth * ratio / picture_w,
                         window.innerHeight * ratio / picture_h);
    var crisp = scale >= 1;
    if (crisp) scale = Math.floor(scale);
    canvas.style.width = picture_w * scale / ratio + 'px';
    canvas.style.height = picture_h * scale / ratio + 'px';
    canvas.classList.toggle('crisp', crisp);
  }

  function show(text) {
    note.textContent = text;
    note.hidden = false;
  }

  // The data file: the one this page carries, or the one beside it.
  function data_file() {
    if (window.trasa_data) {
      var text = atob(window.trasa_data), bytes = new Uint8Array(text.length);
      for (var i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
      return Promise.resolve(bytes);
    }
    return fetch('elementy.dat', {cache: 'no-store'}).then(function (response) {
      return response.ok ? response.arrayBuffer().then(function (b) { return new Uint8Array(b); })
                         : null;
    }, function () { return null; });
  }

  // A game from its title, on a canvas of its own (the last game's listens no more).
  function play(bytes) {
    var old = document.getElementById('game');
    var canvas = old.cloneNode(false);
    old.parentNode.replaceChild(canvas, old);
    fit(canvas);
    canvas.focus();
    note.hidden = true;
    start_trasa({
      canvas: canvas,
      preRun: [function (module) {
        if (bytes) module.FS.writeFile('/elementy.dat', bytes);
      }],
      onMessage: show, // a refusal, as a message box shows it; the game then exits
      print: function (text) { console.log(text); },
      printErr: function (text) { console.warn(text); }
    }).then(function (module) {
      // main returns once the player quits: the library's exit routine runs, as at the end of
      // a process, and the page says the game has ended.
      module.ccall('main', 'number', [], [], {async: true}).then(function (status) {
        module._allegro_exit();
        if (status === 0) ended();
      });
    });
  }

  // The player quit: the page says so, and a click, a tap or a key starts a new game.
  function ended() {
    show('Koniec gry. Kliknij, dotknij ekranu lub nacisnij klawisz, aby zagrac od nowa.');
    var again = function (e) {
      e.preventDefault();
      window.removeEventListener('pointerdown', again);
      window.removeEventListener('keydown', again);
      data_file().then(play);
    };
    // After the quit button's own release, so that it starts nothing.
    setTimeout(function () {
      window.addEventListener('pointerdown', again);
      window.addEventListener('keydown', again);
    }, 0);
  }

  window.addEventListener('resize', function () { fit(document.getElementById('game')); });
  window.addEventListener('orientationchange', function () {
    fit(document.getElementById('game'));
  });
  document.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  data_file().then(play);
})();
