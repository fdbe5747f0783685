// An audio output of the page_sound test's own, in place of a browser's: an AudioContext, an
// AudioWorkletNode and the worklet's scope, the processor the port's own from the module the page
// hands to addModule. Each render quantum it plays is kept, frame by frame (the left channel).
var trasa_output = {played: [], render: null};

function trasa_install_output(rate) {
  globalThis.window = globalThis;
  var frame = 0, waiting_port = null, processors = {};
  globalThis.currentFrame = 0;
  globalThis.AudioWorkletProcessor = function() { this.port = waiting_port; };
  globalThis.registerProcessor = function(name, kind) { processors[name] = kind; };
  globalThis.AudioContext = function() {
    this.sampleRate = rate;
    this.state = 'running';
    this.destination = {};
    this.audioWorklet = {
      addModule: function(url) {
        return require('buffer').resolveObjectURL(url).text().then(function(text) {
          (0, eval)(text);
        });
      }
    };
  };
  Object.defineProperty(AudioContext.prototype, 'currentTime', {
    get: function() { return frame / rate; }
  });
  AudioContext.prototype.resume = function() { this.state = 'running'; };
  AudioContext.prototype.suspend = function() { this.state = 'suspended'; };
  AudioContext.prototype.close = function() {};
  globalThis.AudioWorkletNode = function(context, name) {
    var channel = new MessageChannel();
    this.port = channel.port1;
    waiting_port = channel.port2;
    var processor = new processors[name]();
    this.connect = function() {};
    this.disconnect = function() {};
    trasa_output.render = function(quanta) {
      for (var q = 0; q < quanta; q++) {
        var left = new Float32Array(128), right = new Float32Array(128);
        currentFrame = frame;
        processor.process([], [[left, right]]);
        for (var i = 0; i < 128; i++) trasa_output.played.push(left[i]);
        frame += 128;
      }
    };
  };
}

// The frames played from `from` on that carry a sound: where they begin (-1 for none), how many
// there are up to the first silent one after, and how many of them differ from the first by more
// than 1%.
function trasa_find_run(from) {
  var played = trasa_output.played, i = from;
  while (i < played.length && played[i] === 0) i++;
  if (i === played.length) return [-1, 0, 0];
  var first = i, level = played[i], uneven = 0;
  while (i < played.length && played[i] !== 0) {
    if (Math.abs(played[i] - level) > Math.abs(level) / 100) uneven++;
    i++;
  }
  return [first, i - first, uneven];
}
