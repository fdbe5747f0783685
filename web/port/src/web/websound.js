/*
 *      Browser port: the page's side of the digital sound driver (an emscripten
 *      JS library): the page's audio output (WebAudio), fed by the library's
 *      mixer.
 *
 *      How a sound reaches the output. The mixer makes WEB_SOUND_FRAMES (one
 *      render quantum) of signed 16-bit stereo frames at a time into the
 *      driver's buffer; the page converts them and sends them to an audio
 *      worklet (output(), below) as one stream, each frame by its number from
 *      the stream's start, into a ring it plays from and clears as it plays.
 *
 *      - The queue: the page keeps the stream WEB_SOUND_AHEAD frames ahead of
 *        what the output has played, topped up once a quarter of it is gone
 *        (feed()), so that the page's busy moments, and a main thread that
 *        stalls under load, do not leave the output short. The worklet says
 *        how far it has played every four quanta, and at once when it runs
 *        short, and each report tops the stream up.
 *      - While the mixer plays nothing, nothing more is queued: the stream is
 *        played out and the worklet taken off the output, which then has
 *        nothing to play, as a page with no sound running has not. Some
 *        browsers (WebKitGTK's GStreamer output) hold back all they are
 *        given by as much as they have taken: an output fed all the time
 *        plays every sound 50 ms late. Once nothing has played for a
 *        moment (IDLE_MS) the output is suspended too: a running output
 *        works at every quantum, silent or not. The next voice to start
 *        puts the worklet back, the output resumed, its frames queued from
 *        where the stream stopped.
 *      - A voice that starts would be heard only after the frames already
 *        queued. So the driver's voice_start has the page mix that voice alone
 *        (_web_sound_mix_alone: the other voices held, the mixer run over as
 *        many buffers as are queued past the output's place, the voices let
 *        go) and send those frames with the number of the frame they begin at;
 *        the worklet adds them onto the frames it holds (started()). The mixer
 *        then goes on with that voice after them.
 *      - A voice that reaches the worklet after the output has played past its
 *        first frame is started as many frames later, none of its beginning
 *        lost, and the worklet says how late. Until it has said so the page
 *        sends nothing more; it then keeps that voice out of as many frames it
 *        mixes next (_web_sound_hold), so that no part of it plays twice.
 *
 *      Where no worklet can be had (a page not from a secure origin, an older
 *      browser), a ScriptProcessor's callback runs the mixer for each buffer it
 *      plays, and a voice waits behind that one buffer.
 *
 *      Browsers let a page's output play only once the player has acted on
 *      the page: it is resumed at every such event (a key, a click, a finger
 *      or pen lifted, a mouse button pressed) while it is not running, from
 *      the first to any after the browser has suspended or interrupted it;
 *      and at every finger's or pen's press too, which a browser that has
 *      once let the page play takes, so that the press is heard as it is
 *      made, not when the finger lifts.
 *      While the page is hidden the output is suspended, and the mixer with
 *      it; it resumes when the page is shown.
 *
 *      See readme.txt for copyright information.
 */

mergeInto(LibraryManager.library, {
   $WebSound: {
      STOP_MS: 500,         /* how long a stopped output may take to play its last quantum */
      IDLE_MS: 2000,        /* how long the output runs on with nothing to play */

      audio: null,          /* the AudioContext */
      node: null,           /* what plays the mixer's frames into the audio output */
      frames: 0,            /* WEB_SOUND_FRAMES */
      ahead: 0,             /* WEB_SOUND_AHEAD */
      buffer: 0,            /* the driver's buffer of one quantum, in the program's memory */
      alone: 0,             /* ... and of a voice mixed alone, WEB_SOUND_AHEAD frames */
      sent: 0,              /* frames of the stream sent to the worklet */
      read: 0,              /* ... and played, as it last said */
      offset: 0,            /* the output's frame count less the stream's, as it last said */
      waiting: 0,           /* voices sent alone whose start the worklet has not yet told */
      holds: [],            /* {voice, until}: voices kept out of the mix until that frame */
      connected: false,     /* the worklet is on the output (not while the mixer is idle) */
      gestures: [],         /* [target, type, handler] of the listeners that resume it */
      idle: 0,              /* the timer that suspends the output once it has been idle */
      rested: false,        /* the output is suspended for having been idle */

      /* Resumes the output within an event that lets a page start its sound. */
      listen: function() {
         if (typeof document === 'undefined') return;
         var resume = function(e) {
            var audio = WebSound.audio;
            if (audio && audio.state !== 'running' && audio.state !== 'closed' &&
                !document.hidden) {
               WebSound.settle(audio.resume());
               if (!WebSound.connected) WebSound.rest();
            }
         };
         /* A hand moving on the page is about to press: the output, suspended for being
            idle, starts again now, not at the press. */
         var moved = function() {
            var audio = WebSound.audio;
            if (audio && WebSound.rested && audio.state === 'suspended' && !document.hidden) {
               WebSound.rested = false;
               WebSound.settle(audio.resume());
               WebSound.rest();
            }
         };
         var shown = function() {
            var audio = WebSound.audio;
            if (!audio || audio.state === 'closed') return;
            if (document.hidden) WebSound.settle(audio.suspend());
            else if (WebSound.connected) WebSound.settle(audio.resume());
         };
         var on = function(target, type, handler) {
            target.addEventListener(type, handler, true);
            WebSound.gestures.push([target, type, handler]);
         };
         ['keydown', 'pointerdown', 'pointerup', 'touchend', 'click'].forEach(function(type) {
            on(window, type, resume);
         });
         on(window, 'pointermove', moved);
         on(document, 'visibilitychange', shown);
      },

      /* The output suspended once it has had nothing to play for IDLE_MS: a running output
         costs the browser its audio thread's work at every quantum, however silent
         (WebKitGTK's, with a worklet, twice a plain page's). A player who presses again
         soon, or moves the pointer meanwhile, is heard with no wait for the output to start
         again. */
      rest: function() {
         var s = WebSound;
         clearTimeout(s.idle);
         s.idle = setTimeout(function() {
            s.idle = 0;
            if (s.audio && !s.connected && s.audio.state === 'running') {
               s.rested = true;
               s.settle(s.audio.suspend());
            }
         }, s.IDLE_MS);
      },

      /* A refused resume or suspend is no fault: the next event tries again. */
      settle: function(promise) {
         if (promise && promise.catch) promise.catch(function() {});
      },

      /* Where the audio output worklet cannot be had, the mixer fills a ScriptProcessor's
         buffers as the output asks for them. */
      scriptOutput: function() {
         var frames = WebSound.frames;
         var node = WebSound.audio.createScriptProcessor(2 * frames, 0, 2);
         node.onaudioprocess = function(e) {
            var left = e.outputBuffer.getChannelData(0), right = e.outputBuffer.getChannelData(1);
            for (var part = 0; part < 2; part++) {
               Module['__web_sound_mix']();
               WebSound.convert(WebSound.buffer, frames, left, right, part * frames);
            }
         };
         node.connect(WebSound.audio.destination);
         WebSound.node = node;
      },

      /* Signed 16-bit stereo frames of the program's memory to the output's channels. */
      convert: function(from, frames, left, right, at) {
         var p = from >> 1;
         for (var i = 0; i < frames; i++) {
            left[at + i] = HEAP16[p + 2 * i] / 32768;
            right[at + i] = HEAP16[p + 2 * i + 1] / 32768;
         }
      },

      /* The audio worklet's processor: its module is this function's text. It plays the
         stream from a ring, and adds a voice mixed alone onto frames it already holds. Told
         to stop, it plays no more and says so: a processor that goes on to the end keeps its
         node, and the audio output with it, from ever being let go. */
      output: function() {
         class Output extends AudioWorkletProcessor {
            constructor() {
               super();
               this.left = new Float32Array(1 << 14);
               this.right = new Float32Array(1 << 14);
               this.read = 0;   /* the next frame to play */
               this.end = 0;    /* the frame after the last one of the stream */
               this.playing = true;
               this.port.onmessage = (e) => this.take(e.data);
            }
            take(d) {
               if (d.stop) {
                  this.playing = false;
                  return;
               }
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
               if (!this.playing) {
                  this.port.postMessage({stopped: true});
                  this.port.close();
                  return false;
               }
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
               /* Short once, not again every quantum while the stream stays played out. */
               var short = n < left.length;
               if ((short && !this.short) || (n > 0 && this.read % 512 === 0))
                  this.port.postMessage({read: this.read, offset: offset});
               this.short = short;
               return true;
            }
         }
         registerProcessor('allegro-web-output', Output);
      },

      /* What the worklet says: how far it has played, or where a voice sent alone began. */
      heard: function(d) {
         if (d.read !== undefined) {
            WebSound.read = d.read;
            WebSound.offset = d.offset;
         } else {
            WebSound.waiting--;
            if (d.late > 0) WebSound.holds.push({voice: d.voice, until: d.from + d.late});
         }
         WebSound.feed();
      },

      /* The stream topped up to the queue's length once a quarter of it is gone, unless a
         voice sent alone is still on its way; while the mixer plays nothing, played out, and
         the worklet then taken off the output, and the output suspended a moment later. */
      feed: function() {
         var s = WebSound;
         if (!s.node || !s.node.port || s.waiting) return;
         if (!Module['__web_sound_playing']()) {
            if (s.connected && s.read >= s.sent) {
               s.node.disconnect();
               s.connected = false;
               s.rest();
            }
            return;
         }
         if (!s.connected) {
            clearTimeout(s.idle);
            s.idle = 0;
            s.rested = false;
            var hidden = typeof document !== 'undefined' && document.hidden;
            if (s.audio.state === 'suspended' && !hidden) s.settle(s.audio.resume());
            s.node.connect(s.audio.destination);
            s.connected = true;
            s.offset = null; /* the output's clock has run on: known again at its next report */
         }
         if (s.sent - s.read >= s.ahead * 3 / 4) return;
         var n = s.ahead - (s.sent - s.read);
         n -= n % s.frames;
         var left = new Float32Array(n), right = new Float32Array(n);
         for (var at = 0; at < n; at += s.frames) {
            var frame = s.sent + at;
            s.holds = s.holds.filter(function(h) { return h.until > frame; });
            s.holds.forEach(function(h) { Module['__web_sound_hold'](h.voice, 1); });
            Module['__web_sound_mix']();
            s.holds.forEach(function(h) { Module['__web_sound_hold'](h.voice, 0); });
            s.convert(s.buffer, s.frames, left, right, at);
         }
         s.sent += n;
         s.node.port.postMessage({left: left, right: right}, [left.buffer, right.buffer]);
      },

      /* A voice just started, mixed alone over the frames queued past the output's place and
         sent to be added onto them. */
      started: function(voice) {
         var s = WebSound;
         if (!s.node || !s.node.port) return;
         if (!s.connected) {
            s.feed(); /* the output was idle: the voice begins the stream again, at once */
            return;
         }
         var now = s.offset === null ? s.read
                                     : Math.round(s.audio.currentTime * s.audio.sampleRate) -
                                          s.offset;
         var at = Math.max(s.read, now);
         at += (s.frames - at % s.frames) % s.frames;
         var buffers = Math.min(s.sent - at, s.ahead) / s.frames;
         if (buffers <= 0) return;
         at = s.sent - buffers * s.frames;
         Module['__web_sound_mix_alone'](voice, buffers);
         var n = buffers * s.frames, left = new Float32Array(n), right = new Float32Array(n);
         s.convert(s.alone, n, left, right, 0);
         s.waiting++;
         s.node.port.postMessage({at: at, from: s.sent, voice: voice, left: left, right: right},
                                 [left.buffer, right.buffer]);
      },

      /* The worklet's module, made from output()'s text: a blob: URL of the page's own, or
         where the page comes from disk, and so has no origin a blob: URL could share, a data:
         URL. */
      module: function() {
         var text = '(' + WebSound.output.toString() + ')();';
         if (typeof location !== 'undefined' && location.protocol === 'file:')
            return 'data:text/javascript,' + encodeURIComponent(text);
         return URL.createObjectURL(new Blob([text], {type: 'text/javascript'}));
      },

      /* The worklet, or the ScriptProcessor where its module is refused. */
      worklet: function(audio) {
         var module = null;
         try {
            if (audio.audioWorklet && window.AudioWorkletNode) module = WebSound.module();
         } catch (e) {
            module = null;
         }
         if (!module) {
            WebSound.scriptOutput();
            return;
         }
         audio.audioWorklet.addModule(module).then(function() {
            URL.revokeObjectURL(module);
            if (WebSound.audio !== audio) return;
            var node = new AudioWorkletNode(audio, 'allegro-web-output',
                                            {numberOfInputs: 0, outputChannelCount: [2]});
            node.port.onmessage = function(e) { WebSound.heard(e.data); };
            node.connect(audio.destination);
            WebSound.node = node;
            WebSound.connected = true;
            WebSound.feed();
         }, function() {
            URL.revokeObjectURL(module);
            if (WebSound.audio === audio) WebSound.scriptOutput();
         });
      }
   },

   _web_sound_start__deps: ['$WebSound'],
   _web_sound_start: function(frames, ahead, buffer, alone) {
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return 0;
      var audio = new Context({latencyHint: 'interactive'});
      var s = WebSound;
      s.audio = audio;
      s.frames = frames;
      s.ahead = ahead;
      s.buffer = buffer;
      s.alone = alone;
      s.node = null;
      s.sent = s.read = s.offset = s.waiting = 0;
      s.holds = [];
      s.connected = s.rested = false;
      s.listen();
      s.worklet(audio);
      return audio.sampleRate;
   },

   _web_sound_started__deps: ['$WebSound'],
   _web_sound_started: function(voice) {
      WebSound.started(voice);
   },

   /* The output closed once the worklet has stopped, or a moment later where it cannot (its
      output suspended); the program hears of it no more from now on. */
   _web_sound_stop__deps: ['$WebSound'],
   _web_sound_stop: function() {
      var s = WebSound, audio = s.audio, node = s.node;
      s.gestures.forEach(function(g) { g[0].removeEventListener(g[1], g[2], true); });
      s.gestures = [];
      clearTimeout(s.idle);
      s.idle = 0;
      s.node = s.audio = null;
      if (!audio) return;
      var closed = false;
      var close = function() {
         if (closed) return;
         closed = true;
         if (node) {
            node.disconnect();
            /* The node's port, left open, keeps its handler, and all the program with it,
               alive in Firefox after the output is closed. */
            if (node.port) {
               node.port.onmessage = null;
               node.port.close();
            }
         }
         s.settle(audio.close());
      };
      if (node && node.port) {
         node.port.onmessage = function(e) {
            if (e.data.stopped) close();
         };
         node.port.postMessage({stop: true});
         setTimeout(close, WebSound.STOP_MS);
      } else {
         if (node) node.onaudioprocess = null;
         close();
      }
   }
});
