/*
 *      Browser port: the page's side of the system driver (an emscripten JS
 *      library): the program's sleeps, the page's clock, title and messages.
 *
 *      The program runs on the page's one thread and sleeps in rest() through
 *      ASYNCIFY. As it goes to sleep, the page shows what it has drawn
 *      (webscreen.js); while it sleeps, the page queues its input
 *      (webinput.js), which wakes it at once, and keeps the audio output fed
 *      (websound.js). The page hands in its canvas as Module.canvas, and is
 *      told of messages through Module.onMessage.
 *
 *      See readme.txt for copyright information.
 */

mergeInto(LibraryManager.library, {
   /* Wakes the sleeping program: at its time, or at once for input. */
   $WebWake: {
      HIDDEN_MS: 1000,      /* the least a sleep lasts while the page is hidden */

      wakeUp: null,         /* resumes the sleeping program */
      timer: 0,
      sleeps: 0,            /* the program's sleeps so far: a wake-up is for the one it was sent in */
      stirred: 0,           /* the times the page has had something for the program so far */
      channel: null,        /* wakes the program outside the timer's nesting */

      /* A timeout set from a timeout's callback is held back 4 ms by browsers after a few in
         a row: the program is woken from a message instead, which starts afresh. The channel
         is made when first needed: an open one keeps node from ending. A message still on its
         way when the program has woken and slept again is not for that sleep: it would wake
         it early, and that sleep's own timer, left set, the next one. */
      resume: function() {
         if (!WebWake.channel) {
            WebWake.channel = new MessageChannel();
            WebWake.channel.port1.onmessage = function(e) {
               if (e.data === WebWake.sleeps) WebWake.wake();
            };
         }
         WebWake.channel.port2.postMessage(WebWake.sleeps);
      },

      /* Resumes the sleeping program at once, its timer no longer needed. */
      wake: function() {
         var wake = WebWake.wakeUp;
         if (!wake) return;
         WebWake.wakeUp = null;
         if (WebWake.timer) {
            clearTimeout(WebWake.timer);
            WebWake.timer = 0;
         }
         wake();
      },

      /* The page has something for the program (input, its close control, the page shown
         again): counted, for a program that sleeps until then, and woken now. */
      stir: function() {
         WebWake.stirred++;
         WebWake.wake();
      },

      /* The program has ended: nothing wakes it any more. */
      stop: function() {
         if (WebWake.timer) clearTimeout(WebWake.timer);
         WebWake.timer = 0;
         WebWake.wakeUp = null;
         if (WebWake.channel) {
            WebWake.channel.port1.close();
            WebWake.channel.port2.close();
            WebWake.channel = null;
         }
      }
   },

   _web_now: function() {
      return performance.now();
   },

   _web_stirred__deps: ['$WebWake'],
   _web_stirred: function() {
      return WebWake.stirred;
   },

   _web_sleep__deps: ['$WebWake', '$WebScreen', '$WebInput'],
   _web_sleep: function(ms) {
      return Asyncify.handleSleep(function(wakeUp) {
         WebScreen.show();
         WebWake.sleeps++;
         WebWake.wakeUp = wakeUp;
         if (WebInput.queued.length) {
            WebWake.resume();
            return;
         }
         if (ms < 0) return; /* until the page stirs it */
         /* Hidden, the page takes no input and shows nothing: the program sleeps long, as a
            hidden page's timers do, until the page is shown again (webinput.js wakes it). */
         var hidden = typeof document !== 'undefined' && document.hidden;
         WebWake.timer = setTimeout(function() {
            WebWake.timer = 0;
            WebWake.resume();
         }, Math.max(ms, hidden ? WebWake.HIDDEN_MS : 0));
      });
   },

   _web_stop__deps: ['$WebWake'],
   _web_stop: function() {
      WebWake.stop();
   },

   /* The page's address, its middle left out where it is longer than the room:
      its end (the page's own folder and name) is what the program names. */
   _web_page_address: function(address, size) {
      var whole = typeof location !== 'undefined' ? location.href.replace(/[?#].*$/, '') : '';
      var here = whole;
      for (var half = (size >> 1) - 2; lengthBytesUTF8(here) >= size; half--) {
         here = whole.slice(0, half) + '...' + whole.slice(whole.length - half);
      }
      stringToUTF8(here, address, size);
   },

   _web_set_title: function(title) {
      if (typeof document !== 'undefined') document.title = UTF8ToString(title);
   },

   _web_message: function(text) {
      var message = UTF8ToString(text);
      if (Module['onMessage']) Module['onMessage'](message);
      else err(message);
   },

   /* The page's control for the close button acts from now on, or not
      (Module.onCloseOffered(offered) tells the page). */
   _web_close_button_offered: function(offered) {
      if (Module['onCloseOffered']) Module['onCloseOffered'](!!offered);
   }
});
