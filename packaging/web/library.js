// The page's side of the game's calls: the canvas the picture goes on, and the line shown over
// it when the game has something to tell.
mergeInto(LibraryManager.library, {
  zerrit_put_regions: function (pixels, regions, count) {
    var canvas = document.getElementById('zerrit');
    if (!Module.zerritContext) Module.zerritContext = canvas.getContext('2d', {alpha: false});
    // The picture is read where it lies in the game's memory; a grown memory is a new buffer.
    if (!Module.zerritImage || Module.zerritImage.data.buffer !== HEAPU8.buffer ||
        Module.zerritPixels !== pixels) {
      Module.zerritImage = new ImageData(
          new Uint8ClampedArray(HEAPU8.buffer, pixels, 1280 * 720 * 4), 1280, 720);
      Module.zerritPixels = pixels;
    }
    for (var i = 0; i < count; ++i) {
      var at = (regions >> 2) + 4 * i;
      Module.zerritContext.putImageData(Module.zerritImage, 0, 0, HEAP32[at], HEAP32[at + 1],
                                        HEAP32[at + 2], HEAP32[at + 3]);
    }
    if (Module.onPresent) Module.onPresent();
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
