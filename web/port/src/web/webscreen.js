/*
 *      Browser port: the page's side of the graphics driver (an emscripten JS
 *      library).
 *
 *      Each time the program sleeps (the page can show nothing while it runs),
 *      the pixels the graphics driver finds changed are put on the canvas, their
 *      rectangle only: what the program drew for an event is on the browser's
 *      next frame, and the browser puts no more on the screen than has changed.
 *      The screen is 16 bits a pixel, 5-6-5, as the driver makes it. The page
 *      hears of the screen's first picture (Module.onFirstPicture), to show the
 *      canvas only once it has one.
 *
 *      See readme.txt for copyright information.
 */

mergeInto(LibraryManager.library, {
   $WebScreen: {
      screen: null,         /* {pixels, w, h, pitch, rgba} in the program's memory */
      image: null,          /* the canvas's RGBA pixels as an image, in the program's memory */
      pixels: null,         /* ... and as RGBA words */
      context: null,
      colours: null,        /* 5-6-5 pixel to RGBA */
      first: false,         /* the screen's first picture is still to be put on the canvas */

      /* Every 5-6-5 pixel as the canvas's RGBA, made once. */
      palette: function() {
         var colours = new Uint32Array(65536);
         for (var p = 0; p < 65536; p++) {
            var r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
            colours[p] = 0xFF000000 | ((b << 3 | b >> 2) << 16) | ((g << 2 | g >> 4) << 8) |
                         (r << 3 | r >> 2);
         }
         return colours;
      },

      /* The image over the program's RGBA pixels: kept in its memory, an ended game's
         picture goes with it, where one of the page's own would stay until the browser
         next collects. Made anew once that memory has grown, its old buffer let go. */
      frame: function(s) {
         if (WebScreen.image && WebScreen.image.data.buffer === HEAPU8.buffer) return;
         WebScreen.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, s.rgba,
                                                               s.w * s.h * 4), s.w, s.h);
         WebScreen.pixels = new Uint32Array(HEAPU8.buffer, s.rgba, s.w * s.h);
      },

      show: function() {
         var s = WebScreen.screen;
         if (!s) return;
         var changes = Module['__web_screen_changes']();
         if (!changes) return;
         WebScreen.frame(s);
         var box = HEAP32.subarray(changes >> 2, (changes >> 2) + 4);
         var x0 = box[0], y0 = box[1], w = box[2], h = box[3];
         var out = WebScreen.pixels, colours = WebScreen.colours, half = s.pitch >> 1;
         for (var y = y0; y < y0 + h; y++) {
            var from = (s.pixels >> 1) + y * half + x0, to = y * s.w + x0;
            for (var x = 0; x < w; x++) out[to + x] = colours[HEAPU16[from + x]];
         }
         WebScreen.context.putImageData(WebScreen.image, 0, 0, x0, y0, w, h);
         if (WebScreen.first) {
            WebScreen.first = false;
            if (Module['onFirstPicture']) Module['onFirstPicture']();
         }
      }
   },

   _web_show_screen__deps: ['$WebScreen'],
   _web_show_screen: function(pixels, w, h, pitch, rgba) {
      var canvas = Module['canvas'];
      if (!pixels || !canvas) {
         WebScreen.screen = WebScreen.image = WebScreen.pixels = WebScreen.context = null;
         return;
      }
      if (!WebScreen.colours) WebScreen.colours = WebScreen.palette();
      canvas.width = w;
      canvas.height = h;
      WebScreen.context = canvas.getContext('2d', {alpha: false});
      WebScreen.image = WebScreen.pixels = null;
      WebScreen.screen = {pixels: pixels, w: w, h: h, pitch: pitch, rgba: rgba};
      WebScreen.first = true;
   }
});
