/*
 *      Browser port: the page's side of the drivers (an emscripten JS library).
 *
 *      The program runs on the page's one thread and sleeps in rest() through
 *      ASYNCIFY. As it goes to sleep, the page shows what it has drawn; while it
 *      sleeps, the page queues its input and has the library's mixer keep the
 *      audio output fed. The page hands in its canvas as
 *      Module.canvas, and is told of messages through Module.onMessage.
 *
 *      See readme.txt for copyright information.
 */

mergeInto(LibraryManager.library, {
   $Web__postset: 'Web.start();',
   $Web: {
      input: [],            /* queued events, four numbers each */
      wakeUp: null,         /* resumes the sleeping program */
      timer: 0,
      sleeps: 0,            /* the program's sleeps so far: a wake-up is for the one it was sent in */
      channel: null,        /* wakes the program outside the timer's nesting */
      screen: null,         /* {pixels, w, h, pitch} in the program's memory */
      image: null,
      pixels: null,         /* the image's RGBA pixels */
      context: null,
      colours: null,        /* 5-6-5 pixel to RGBA */
      audio: null,
      node: null,           /* what plays the mixer's frames into the audio output */
      sound: null,          /* the stream of frames sent to the output worklet: see feed() */
      buttons: 0,

      start: function() {
         /* A timeout set from a timeout's callback is held back 4 ms by browsers after a
            few in a row: the program is woken from a message instead, which starts afresh. */
         Web.colours = new Uint32Array(65536);
         for (var p = 0; p < 65536; p++) {
            var r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
            Web.colours[p] = 0xFF000000 | ((b << 3 | b >> 2) << 16) | ((g << 2 | g >> 4) << 8) |
                             (r << 3 | r >> 2);
         }
         var canvas = Module['canvas'];
         if (canvas) Web.listen(canvas);
      },

      /* The channel is made when first needed: an open one keeps node from ending. A message
         still on its way when the program has woken and slept again is not for that sleep: it
         would wake it early, and that sleep's own timer, left set, the next one. */
      resume: function() {
         if (!Web.channel) {
            Web.channel = new MessageChannel();
            Web.channel.port1.onmessage = function(e) {
               if (e.data === Web.sleeps) Web.wake();
            };
         }
         Web.channel.port2.postMessage(Web.sleeps);
      },

      /* Resumes the sleeping program at once, its timer no longer needed. */
      wake: function() {
         var wake = Web.wakeUp;
         if (!wake) return;
         Web.wakeUp = null;
         if (Web.timer) {
            clearTimeout(Web.timer);
            Web.timer = 0;
         }
         wake();
      },

      /* The program takes the input within the event itself, so that what it draws for it is
         on the next frame, as a page's own handler would draw it. */
      queue: function(kind, a, b, c) {
         Web.input.push(kind, a, b, c);
         Web.wake();
      },

      /* The picture's own pixel under an event, whatever the canvas is scaled to. */
      pixel: function(canvas, e) {
         var r = canvas.getBoundingClientRect();
         var x = Math.floor((e.clientX - r.left) * canvas.width / r.width);
         var y = Math.floor((e.clientY - r.top) * canvas.height / r.height);
         return [Math.min(Math.max(x, 0), canvas.width - 1),
                 Math.min(Math.max(y, 0), canvas.height - 1)];
      },

      /* Keys the library knows by the page's names for them: scancode, character. */
      keys: {
         'Escape': [59, 27], 'Enter': [67, 13], 'Space': [75, 32], 'Tab': [64, 9],
         'Backspace': [63, 8], 'ArrowLeft': [82, 0], 'ArrowRight': [83, 0],
         'ArrowUp': [84, 0], 'ArrowDown': [85, 0]
      },

      scancode: function(e) {
         var k = Web.keys[e.code];
         if (k) return k;
         var m = /^Key([A-Z])$/.exec(e.code);
         if (m) return [m[1].charCodeAt(0) - 64, e.key.length === 1 ? e.key.charCodeAt(0) : 0];
         m = /^Digit([0-9])$/.exec(e.code);
         if (m) return [27 + +m[1], e.key.length === 1 ? e.key.charCodeAt(0) : 0];
         return null;
      },

      listen: function(canvas) {
         var pointer = function(e) {
            var at = Web.pixel(canvas, e);
            /* A touch or pen down presses the left button wherever the finger is. */
            var buttons = e.type === 'pointerup' || e.type === 'pointercancel' ? 0 : e.buttons & 7;
            if (e.pointerType !== 'mouse' && e.type === 'pointerdown') buttons = 1;
            Web.buttons = buttons;
            if (e.type === 'pointerdown') {
               if (canvas.setPointerCapture) canvas.setPointerCapture(e.pointerId);
               if (Web.audio && Web.audio.state !== 'running') Web.audio.resume();
            }
            e.preventDefault();
            Web.queue(1, at[0], at[1], buttons);
         };
         ['pointerdown', 'pointermove', 'pointerup', 'pointercancel'].forEach(function(type) {
            canvas.addEventListener(type, pointer);
         });
         canvas.addEventListener('contextmenu', function(e) { e.preventDefault(); });
         var key = function(e) {
            var k = Web.scancode(e);
            if (!k) return;
            if (e.type === 'keydown' && e.repeat) {
               e.preventDefault();
               return;
            }
            if (Web.audio && Web.audio.state !== 'running') Web.audio.resume();
            e.preventDefault();
            Web.queue(2, k[0], k[1], e.type === 'keydown' ? 1 : 0);
         };
         window.addEventListener('keydown', key);
         window.addEventListener('keyup', key);
         /* Hidden, the page hears of nothing the player does elsewhere. */
         document.addEventListener('visibilitychange', function() {
            if (document.hidden) Web.queue(3, 0, 0, 0);
         });
         window.addEventListener('blur', function() { Web.queue(3, 0, 0, 0); });
      },

      /* Where the audio output worklet cannot be had (an insecure page, an older browser),
         the mixer fills a ScriptProcessor's buffers as the output asks for them. */
      scriptOutput: function() {
         var s = Web.sound, frames = s.frames;
         var node = Web.audio.createScriptProcessor(2 * frames, 0, 2);
         node.onaudioprocess = function(e) {
            var left = e.outputBuffer.getChannelData(0), right = e.outputBuffer.getChannelData(1);
            for (var part = 0; part < 2; part++) {
               Module['__web_sound_mix']();
               Web.convert(s.buffer, frames, left, right, part * frames);
            }
         };
         node.connect(Web.audio.destination);
         Web.node = node;
      },

      /* Signed 16-bit stereo frames of the program's memory to the output's channels. */
      convert: function(from, frames, left, right, at) {
         var p = from >> 1;
         for (var i = 0; i < frames; i++) {
            left[at + i] = HEAP16[p + 2 * i] / 32768;
            right[at + i] = HEAP16[p + 2 * i + 1] / 32768;
         }
      },

      /* The audio worklet's processor (its module is this function's text). It plays the
         frames the page sends, each by its number from the start of the stream, in a ring
         that is cleared as it plays, and adds a voice mixed alone onto frames it already
         holds. A voice that came too late for its first frame starts as many frames later,
         and the page is told how many, to keep that voice out of as many frames it sends. */
      output: function() {
         class Output extends AudioWorkletProcessor {
            constructor() {
               super();
               this.left = new Float32Array(1 << 14);
               this.right = new Float32Array(1 << 14);
               this.read = 0;   /* the next frame to play */
               this.end = 0;    /* the frame after the last one of the stream */
               this.port.onmessage = (e) => this.take(e.data);
            }
            take(d) {
               var mask = this.left.length - 1, at = d.at === undefined ? this.end : d.at;
               var late = Math.max(this.read - at, 0);
               at += late;
               for (var i = 0; i < d.left.length; i++) {
                  this.left[(at + i) & mask] += d.left[i];
                  this.right[(at + i) & mask] += d.right[i];
               }
               if (d.at === undefined) this.end = at + d.left.length;
               else this.port.postMessage({voice: d.voice, from: d.from, late: late});
            }
            process(inputs, outputs) {
               var left = outputs[0][0], right = outputs[0][1], mask = this.left.length - 1;
               var offset = currentFrame - this.read;
               var n = Math.min(left.length, this.end - this.read);
               for (var i = 0; i < n; i++) {
                  var k = (this.read + i) & mask;
                  left[i] = Math.max(-1, Math.min(1, this.left[k]));
                  right[i] = Math.max(-1, Math.min(1, this.right[k]));
                  this.left[k] = this.right[k] = 0;
               }
               this.read += n;
               /* The page hears how far it has got every 4 quanta, and at once when short. */
               if (n < left.length || this.read % 512 === 0)
                  this.port.postMessage({read: this.read, offset: offset});
               return true;
            }
         }
         registerProcessor('trasa-output', Output);
      },

      /* What the worklet says: how far it has played, or where a voice sent alone began. */
      heard: function(d) {
         var s = Web.sound;
         if (!s) return;
         if (d.read !== undefined) {
            s.read = d.read;
            s.offset = d.offset;
         } else {
            s.waiting--;
            if (d.late > 0) s.holds.push({voice: d.voice, until: d.from + d.late});
         }
         Web.feed();
      },

      /* The stream is kept WEB_SOUND_AHEAD frames ahead of the output, topped up once it is
         a quarter short: the queue is for the page's busy moments, for a voice that starts
         is heard at once (started()). While a voice sent alone is on its way, nothing more
         is sent: the worklet may say that voice must be held for a few frames. */
      feed: function() {
         var s = Web.sound;
         if (!s || !s.node || s.waiting || s.sent - s.read >= s.ahead * 3 / 4) return;
         var n = s.ahead - (s.sent - s.read);
         n -= n % s.frames;
         var left = new Float32Array(n), right = new Float32Array(n);
         for (var at = 0; at < n; at += s.frames) {
            var frame = s.sent + at;
            s.holds = s.holds.filter(function(h) { return h.until > frame; });
            s.holds.forEach(function(h) { Module['__web_sound_hold'](h.voice, 1); });
            Module['__web_sound_mix']();
            s.holds.forEach(function(h) { Module['__web_sound_hold'](h.voice, 0); });
            Web.convert(s.buffer, s.frames, left, right, at);
         }
         s.sent += n;
         s.node.port.postMessage({left: left, right: right}, [left.buffer, right.buffer]);
      },

      /* A voice just started is mixed alone over the frames already queued past the output's
         place, and added onto them: it is heard as soon as a sound the page itself started
         would be, not after the queue (the first press's, too, as the output resumes). The
         mixer then goes on with it after them. */
      started: function(voice) {
         var s = Web.sound;
         if (!s || !s.node) return;
         var now = Math.round(Web.audio.currentTime * Web.audio.sampleRate) - s.offset;
         var at = Math.max(s.read, now);
         at += (s.frames - at % s.frames) % s.frames;
         var buffers = Math.min(s.sent - at, s.ahead) / s.frames;
         if (buffers <= 0) return;
         at = s.sent - buffers * s.frames;
         Module['__web_sound_mix_alone'](voice, buffers);
         var n = buffers * s.frames, left = new Float32Array(n), right = new Float32Array(n);
         Web.convert(s.alone, n, left, right, 0);
         s.waiting++;
         s.node.port.postMessage({at: at, from: s.sent, voice: voice, left: left, right: right},
                                 [left.buffer, right.buffer]);
      },

      /* Each time the program sleeps (the page can show nothing while it runs), the pixels
         the graphics driver finds changed, their rectangle only, so that what the program
         drew for an event is on the browser's next frame, and the browser puts no more on
         the screen than has changed. */
      show: function() {
         var s = Web.screen;
         if (!s || !Web.context) return;
         var changes = Module['__web_screen_changes']();
         if (!changes) return;
         var box = HEAP32.subarray(changes >> 2, (changes >> 2) + 4);
         var x0 = box[0], y0 = box[1], w = box[2], h = box[3];
         var out = Web.pixels, colours = Web.colours, half = s.pitch >> 1;
         for (var y = y0; y < y0 + h; y++) {
            var from = (s.pixels >> 1) + y * half + x0, to = y * s.w + x0;
            for (var x = 0; x < w; x++) out[to + x] = colours[HEAPU16[from + x]];
         }
         Web.context.putImageData(Web.image, 0, 0, x0, y0, w, h);
      }
   },

   _web_now__deps: ['$Web'],
   _web_now: function() {
      return performance.now();
   },

   _web_sleep__deps: ['$Web'],
   _web_sleep: function(ms) {
      return Asyncify.handleSleep(function(wakeUp) {
         Web.show();
         Web.sleeps++;
         Web.wakeUp = wakeUp;
         if (Web.input.length) {
            Web.resume();
            return;
         }
         Web.timer = setTimeout(function() {
            Web.timer = 0;
            Web.resume();
         }, Math.max(ms, 0));
      });
   },

   _web_take_input__deps: ['$Web'],
   _web_take_input: function(events, max) {
      var n = Math.min(max, Web.input.length / 4);
      for (var i = 0; i < n * 4; i++) HEAP32[(events >> 2) + i] = Web.input[i];
      Web.input.splice(0, n * 4);
      return n;
   },

   _web_show_screen__deps: ['$Web'],
   _web_show_screen: function(pixels, w, h, pitch) {
      var canvas = Module['canvas'];
      if (!pixels || !canvas) {
         Web.screen = null;
         return;
      }
      canvas.width = w;
      canvas.height = h;
      Web.context = canvas.getContext('2d', {alpha: false});
      Web.image = Web.context.createImageData(w, h);
      Web.pixels = new Uint32Array(Web.image.data.buffer);
      Web.screen = {pixels: pixels, w: w, h: h, pitch: pitch};
   },

   _web_set_title: function(title) {
      document.title = UTF8ToString(title);
   },

   _web_message: function(text) {
      var message = UTF8ToString(text);
      if (Module['onMessage']) Module['onMessage'](message);
      else err(message);
   },

   _web_sound_start__deps: ['$Web'],
   _web_sound_start: function(frames, ahead, buffer, alone) {
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return 0;
      var audio = new Context({latencyHint: 'interactive'});
      Web.audio = audio;
      Web.sound = {frames: frames, ahead: ahead, buffer: buffer, alone: alone, node: null,
                   sent: 0, read: 0, offset: 0, waiting: 0, holds: []};
      var module = null;
      try {
         if (audio.audioWorklet && window.AudioWorkletNode)
            module = URL.createObjectURL(new Blob(['(' + Web.output.toString() + ')();'],
                                                  {type: 'text/javascript'}));
      } catch (e) {
         module = null;
      }
      if (!module) {
         Web.scriptOutput();
      } else {
         audio.audioWorklet.addModule(module).then(function() {
            if (Web.audio !== audio) return;
            var node = new AudioWorkletNode(audio, 'trasa-output',
                                            {numberOfInputs: 0, outputChannelCount: [2]});
            node.port.onmessage = function(e) { Web.heard(e.data); };
            node.connect(audio.destination);
            Web.sound.node = node;
            Web.node = node;
            Web.feed();
         }, function() {
            if (Web.audio === audio) Web.scriptOutput();
         });
      }
      return audio.sampleRate;
   },

   _web_sound_started__deps: ['$Web'],
   _web_sound_started: function(voice) {
      Web.started(voice);
   },

   _web_sound_stop__deps: ['$Web'],
   _web_sound_stop: function() {
      if (Web.node) {
         if (Web.node.port) Web.node.port.onmessage = null;
         Web.node.disconnect();
      }
      if (Web.audio) Web.audio.close();
      Web.node = null;
      Web.audio = null;
      Web.sound = null;
   }
});
