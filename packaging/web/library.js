// The page's side of the game's calls: the canvas the picture goes on, the line shown over
// it when the game has something to tell, and the game's sound.
mergeInto(LibraryManager.library, {
  // What the frames of one display frame changed is kept until it ends and then put on the
  // canvas once: two steps at 60 Hz would put the same pixels twice, and only the last shows.
  $zerritRegions: function () {
    if (!Module.zerritRegions) {
      Module.zerritRegions = {
        context: document.getElementById('zerrit').getContext('2d', {alpha: false}),
        image: null,
        pixels: 0,
        kept: new Int32Array(4 * 64),  // x, y, width, height; no two overlap
        count: 0,
      };
    }
    return Module.zerritRegions;
  },
  $zerritShowRegions__deps: ['$zerritRegions'],
  $zerritShowRegions: function () {
    var regions = zerritRegions();
    if (regions.count === 0) return;
    // The picture is read where it lies in the game's memory; a grown memory is a new buffer.
    if (!regions.image || regions.image.data.buffer !== HEAPU8.buffer ||
        regions.image.data.byteOffset !== regions.pixels) {
      regions.image = new ImageData(
          new Uint8ClampedArray(HEAPU8.buffer, regions.pixels, 1280 * 720 * 4), 1280, 720);
    }
    var kept = regions.kept;
    for (var i = 0; i < 4 * regions.count; i += 4) {
      regions.context.putImageData(regions.image, 0, 0, kept[i], kept[i + 1], kept[i + 2],
                                   kept[i + 3]);
    }
    regions.count = 0;
  },
  zerrit_put_regions__deps: ['$zerritRegions', '$zerritShowRegions'],
  zerrit_put_regions: function (pixels, rects, count) {
    var regions = zerritRegions();
    regions.pixels = pixels;
    var kept = regions.kept;
    for (var r = 0; r < count; ++r) {
      var at = (rects >> 2) + 4 * r;
      var x = HEAP32[at], y = HEAP32[at + 1], right = x + HEAP32[at + 2],
          bottom = y + HEAP32[at + 3];
      // One that overlaps a kept region takes its place, grown to cover both.
      for (var i = 0; i < 4 * regions.count;) {
        if (kept[i] < right && x < kept[i] + kept[i + 2] && kept[i + 1] < bottom &&
            y < kept[i + 1] + kept[i + 3]) {
          right = Math.max(right, kept[i] + kept[i + 2]);
          bottom = Math.max(bottom, kept[i + 1] + kept[i + 3]);
          x = Math.min(x, kept[i]);
          y = Math.min(y, kept[i + 1]);
          --regions.count;
          kept.copyWithin(i, 4 * regions.count, 4 * regions.count + 4);
          i = 0;  // the grown region may overlap one already passed
        } else {
          i += 4;
        }
      }
      if (4 * regions.count === kept.length) zerritShowRegions();
      var end = 4 * regions.count++;
      kept[end] = x;
      kept[end + 1] = y;
      kept[end + 2] = right - x;
      kept[end + 3] = bottom - y;
    }
  },
  zerrit_end_display_frame__deps: ['$zerritShowRegions'],
  zerrit_end_display_frame: function () {
    zerritShowRegions();
  },
  // The game's sound, which Web Audio mixes and plays on the browser's audio thread: each tone
  // the game made (src/sound/tones.cpp) is a buffer, each start a source of it, this loud in each
  // ear. What one task of the page (a display frame's frames) asked is done at its end, in
  // order: a tone silenced by the frame that started it is never heard, as on the desktop.
  $zerritTones: {
    context: null,
    ears: null,  // the two channels every tone goes to
    buffers: [],
    asked: [],  // [tone, left, right] to start, null to silence all
    playing: [],  // sources that may still sound
  },
  $zerritTonesPlay__deps: ['$zerritTones'],
  $zerritTonesPlay: function () {
    var tones = zerritTones, context = tones.context;
    var asked = tones.asked;
    tones.asked = [];
    var from = asked.lastIndexOf(null) + 1;
    if (from > 0) {
      tones.playing.forEach(function (source) { source.stop(); });
      tones.playing = [];
    }
    asked.slice(from).forEach(function (tone) {
      var source = context.createBufferSource();
      source.buffer = tones.buffers[tone[0]];
      [tone[1], tone[2]].forEach(function (level, ear) {
        var gain = context.createGain();
        gain.gain.value = level;
        source.connect(gain);
        gain.connect(tones.ears, 0, ear);
      });
      source.onended = function () {
        var at = tones.playing.indexOf(source);
        if (at >= 0) tones.playing.splice(at, 1);
      };
      source.start();
      tones.playing.push(source);
    });
  },
  $zerritTonesAsk__deps: ['$zerritTones', '$zerritTonesPlay'],
  $zerritTonesAsk: function (what) {
    if (zerritTones.asked.length === 0) queueMicrotask(zerritTonesPlay);
    zerritTones.asked.push(what);
  },
  zerrit_tones_open__deps: ['$zerritTones'],
  zerrit_tones_open: function () {
    var tones = zerritTones;
    var Context = window.AudioContext || window.webkitAudioContext;
    // Browsers let a page play sound from a key press, a click or a touch: it starts at the
    // first that the browser counts, and goes on at the next if the browser held it.
    var events = ['keydown', 'mousedown', 'touchstart'];
    var gesture = function () {
      if (navigator.userActivation && !navigator.userActivation.isActive) return;
      if (!tones.context) {
        try {
          var context = new Context({latencyHint: 'interactive'});
          tones.ears = context.createChannelMerger(2);
          tones.ears.connect(context.destination);
          tones.context = context;
        } catch (error) {
          // No Web Audio, or no audio device the browser can open: the game plays silently.
          events.forEach(function (type) { window.removeEventListener(type, gesture, true); });
          return;
        }
      }
      if (tones.context.state === 'suspended') tones.context.resume().catch(function () {});
    };
    events.forEach(function (type) { window.addEventListener(type, gesture, true); });
  },
  zerrit_tones_rate__deps: ['$zerritTones'],
  zerrit_tones_rate: function () {
    return zerritTones.context ? zerritTones.context.sampleRate : 0;
  },
  zerrit_tones_take__deps: ['$zerritTones'],
  zerrit_tones_take: function (tone, samples, count) {
    var context = zerritTones.context;
    var buffer = context.createBuffer(1, count, context.sampleRate);
    buffer.copyToChannel(HEAPF32.subarray(samples >> 2, (samples >> 2) + count), 0);
    zerritTones.buffers[tone] = buffer;
  },
  zerrit_tones_start__deps: ['$zerritTonesAsk'],
  zerrit_tones_start: function (tone, left, right) {
    zerritTonesAsk([tone, left, right]);
  },
  zerrit_tones_silence__deps: ['$zerritTonesAsk'],
  zerrit_tones_silence: function () {
    zerritTonesAsk(null);
  },
  zerrit_set_fullscreen: function (on) {
    // The key that asked is a gesture the browser still counts.
    if (on && !document.fullscreenElement) {
      document.documentElement.requestFullscreen().catch(function () {});
    } else if (!on && document.fullscreenElement) {
      document.exitFullscreen().catch(function () {});
    }
  },
  zerrit_fullscreen: function () {
    return document.fullscreenElement ? 1 : 0;
  },
  // How many frames of the rules have run, for whoever measures the page.
  zerrit_frames_ran: function (count) {
    Module.zerritFrames = (Module.zerritFrames || 0) + count;
  },
  zerrit_show_line: function (line) {
    var shown = document.getElementById('zerrit-line');
    shown.textContent = UTF8ToString(line);
    shown.hidden = false;
  },
});
