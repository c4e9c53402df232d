// The browser program's JavaScript for a watched run (web_runs.cpp declares
// each function with its contract), linked into carblast.js with
// --js-library beside the backend's web_library.js. It talks to the page only
// through Module.
'use strict';

mergeInto(LibraryManager.library, {
  web_watch_opened: function (frames, frameSeconds, level, levelSize) {
    if (Module['onWatchOpened']) {
      Module['onWatchOpened']({
        frames: frames,
        frameSeconds: frameSeconds,
        level: HEAPU8.slice(level, level + levelSize),
      });
    }
  },

  web_watch_shown: function (frame) {
    Module['watchFrame'] = frame;
    if (Module['onWatchShown']) {
      Module['onWatchShown'](frame);
    }
  },

  web_watch_ended: function (difference) {
    if (Module['onWatchEnded']) {
      Module['onWatchEnded'](UTF8ToString(difference));
    }
  },

  web_watch_refused: function (sentence) {
    if (Module['onWatchRefused']) {
      Module['onWatchRefused'](UTF8ToString(sentence));
    }
  },
});
