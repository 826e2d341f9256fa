// The page's side of the game's calls: the canvas the picture goes on, and the line shown over
// it when the game has something to tell.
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
