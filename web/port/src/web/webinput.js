/*
 *      Browser port: the page's side of the mouse and keyboard drivers (an
 *      emscripten JS library).
 *
 *      The page's pointer and key events are queued, WEB_INPUT_INTS numbers
 *      each, and wake the sleeping program, which takes them as it wakes
 *      (websystem.c) and hands them to its drivers. The kinds, the width and
 *      a finger's least contact are the C side's, handed over at the start. Pointer positions are in
 *      the picture's own pixels, whatever the canvas is scaled to; a finger's
 *      press also says how far around it the finger reaches.
 *
 *      The page may name the keys the program takes (Module.keys, their
 *      KeyboardEvent.code), and stand a control of its own for the close
 *      button (Module.closeButton()).
 *
 *      See readme.txt for copyright information.
 */

mergeInto(LibraryManager.library, {
   $WebInput__deps: ['$WebWake'],
   $WebInput__postset: "Module['closeButton'] = function() { WebInput.closeButton(); };",
   $WebInput: {
      /* The kinds of queued input and the numbers of an event, as aintweb.h's WEB_INPUT_*
         name them, and the least a finger's contact is taken to be across (alweb.h's
         WEB_FINGER_MM): set by start(). */
      POINTER: 0,           /* x, y, buttons, reach */
      KEY: 0,               /* scancode, ascii, down */
      FORGET: 0,            /* the page was hidden: nothing held counts */
      INTS: 0,
      FINGER_MM: 0,
      /* A touch screen's CSS pixels a millimetre: a phone's, 160 an inch (Android's baseline,
         and iOS's 163). A tablet's are larger (about 132 an inch), so a finger's reach counted
         so is at least what it is on every device, and on a tablet a little more. */
      TOUCH_CSS_PX_PER_MM: 160 / 25.4,

      queued: [],           /* events not yet taken, INTS numbers each */
      scancodes: {},        /* the keyboard driver's scancode of each key the page names */
      listening: [],        /* [target, type, handler] of every listener added */

      /* The program takes the input within the event itself, so that what it draws for it
         is on the next frame, as a page's own handler would draw it. */
      queue: function(kind, a, b, c, d) {
         var e = [kind, a, b, c, d || 0];
         while (e.length < WebInput.INTS) e.push(0);
         Array.prototype.push.apply(WebInput.queued, e);
         WebWake.stir();
      },

      /* The picture's own pixel under an event, whatever the canvas is scaled to. */
      pixel: function(canvas, e) {
         var r = canvas.getBoundingClientRect();
         var x = Math.floor((e.clientX - r.left) * canvas.width / r.width);
         var y = Math.floor((e.clientY - r.top) * canvas.height / r.height);
         return [Math.min(Math.max(x, 0), canvas.width - 1),
                 Math.min(Math.max(y, 0), canvas.height - 1)];
      },

      /* How far a finger's press reaches around its point, in the picture's pixels: half its
         contact as the browser reports it, and at least half of FINGER_MM of the device's own
         millimetres; a mouse's or a pen's press is exact. */
      reach: function(canvas, e) {
         if (e.pointerType !== 'touch') return 0;
         var across = Math.max(e.width || 0, e.height || 0,
                               WebInput.FINGER_MM * WebInput.TOUCH_CSS_PX_PER_MM);
         return Math.ceil(across / 2 * canvas.width / canvas.getBoundingClientRect().width);
      },

      /* Whether a key is the program's alone, the browser doing nothing with it: one of the
         keys the page names in Module.keys, or where it names none, any but Tab and those
         pressed with Ctrl, Alt or Meta, the browser's own shortcuts. Every key the driver
         knows reaches the program all the same. */
      takes: function(e) {
         var keys = Module['keys'];
         if (keys) return keys.indexOf(e.code) >= 0;
         return e.code !== 'Tab' && !e.ctrlKey && !e.altKey && !e.metaKey;
      },

      listen: function(target, type, handler) {
         target.addEventListener(type, handler);
         WebInput.listening.push([target, type, handler]);
      },

      /* The pointer over the canvas and the keys of the whole page, until stop(). */
      start: function(canvas) {
         var pointer = function(e) {
            var at = WebInput.pixel(canvas, e);
            /* A touch or pen down presses the left button wherever the finger is. */
            var buttons = e.type === 'pointerup' || e.type === 'pointercancel' ? 0 : e.buttons & 7;
            if (e.pointerType !== 'mouse' && e.type === 'pointerdown') buttons = 1;
            if (e.type === 'pointerdown' && canvas.setPointerCapture)
               canvas.setPointerCapture(e.pointerId);
            e.preventDefault();
            WebInput.queue(WebInput.POINTER, at[0], at[1], buttons, WebInput.reach(canvas, e));
         };
         ['pointerdown', 'pointermove', 'pointerup', 'pointercancel'].forEach(function(type) {
            WebInput.listen(canvas, type, pointer);
         });
         WebInput.listen(canvas, 'contextmenu', function(e) { e.preventDefault(); });
         var key = function(e) {
            var scancode = WebInput.scancodes[e.code];
            if (!scancode) return;
            if (WebInput.takes(e)) e.preventDefault();
            if (e.type === 'keydown' && e.repeat) return;
            var ascii = e.key.length === 1 ? e.key.charCodeAt(0) : 0;
            WebInput.queue(WebInput.KEY, scancode, ascii, e.type === 'keydown' ? 1 : 0);
         };
         WebInput.listen(window, 'keydown', key);
         WebInput.listen(window, 'keyup', key);
         /* Hidden, the page hears of nothing the player does elsewhere; shown again, the
            program is woken from the longer sleeps it takes while hidden. */
         var forget = function() { WebInput.queue(WebInput.FORGET, 0, 0, 0); };
         WebInput.listen(document, 'visibilitychange', function() {
            if (document.hidden) forget();
            else WebWake.stir();
         });
         WebInput.listen(window, 'blur', forget);
      },

      stop: function() {
         WebInput.listening.forEach(function(l) { l[0].removeEventListener(l[1], l[2]); });
         WebInput.listening = [];
         WebInput.queued = [];
      },

      /* The page's control for the close button: the program hears of it as it wakes. */
      closeButton: function() {
         if (Module['__web_close_button']) Module['__web_close_button']();
         WebWake.stir();
      }
   },

   _web_input_start__deps: ['$WebInput'],
   _web_input_start: function(pointer, key, forget, ints, finger_mm) {
      WebInput.POINTER = pointer;
      WebInput.KEY = key;
      WebInput.FORGET = forget;
      WebInput.INTS = ints;
      WebInput.FINGER_MM = finger_mm;
      var canvas = Module['canvas'];
      if (canvas) WebInput.start(canvas);
   },

   _web_input_stop__deps: ['$WebInput'],
   _web_input_stop: function() {
      WebInput.stop();
   },

   _web_take_input__deps: ['$WebInput'],
   _web_take_input: function(events, max) {
      var ints = WebInput.INTS, n = Math.min(max, WebInput.queued.length / ints);
      for (var i = 0; i < n * ints; i++) HEAP32[(events >> 2) + i] = WebInput.queued[i];
      WebInput.queued.splice(0, n * ints);
      return n;
   },

   _web_name_key__deps: ['$WebInput'],
   _web_name_key: function(code, scancode) {
      WebInput.scancodes[UTF8ToString(code)] = scancode;
   }
});
