// The web backend's JavaScript (web_page.h declares each function with its
// contract), linked into carblast.js with --js-library. It talks to the page
// only through Module.
'use strict';

mergeInto(LibraryManager.library, {
  web_show_rows: function (rgba, width, firstRow, rowCount) {
    var picture = Module['picture'];
    if (!picture) {
      return;
    }
    var bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba + firstRow * width * 4, rowCount * width * 4);
    picture.getContext('2d').putImageData(new ImageData(bytes, width, rowCount), 0, firstRow);
    if (Module['onRows']) {
      Module['onRows'](firstRow, rowCount);
    }
    Module['shownPictures'] = (Module['shownPictures'] | 0) + 1;
  },

  web_picture_current: function () {
    Module['shownFrame'] = Module['frames'] | 0;
    if (Module['frames'] > 0 && !Module['firstFrameShownMs']) {
      Module['firstFrameShownMs'] = performance.now();
    }
  },

  web_frame_done: function () {
    Module['frames'] = (Module['frames'] | 0) + 1;
  },

  web_watch_gamepads: function () {
    if (Module['gamepadSeen'] !== undefined) {
      return;
    }
    Module['gamepadSeen'] = false;
    window.addEventListener('gamepadconnected', function () {
      Module['gamepadSeen'] = true;
    });
    try {
      var pads = navigator.getGamepads ? navigator.getGamepads() : [];
      for (var p = 0; p < pads.length; ++p) {
        if (pads[p]) {
          Module['gamepadSeen'] = true;
        }
      }
    } catch (e) {
      // No controllers then.
    }
  },

  web_gamepad_count: function () {
    if (!Module['gamepadSeen'] || !navigator.getGamepads) {
      return 0;
    }
    try {
      return navigator.getGamepads().length;
    } catch (e) {
      return 0;
    }
  },

  web_gamepad_read: function (index, out) {
    var pad;
    try {
      pad = navigator.getGamepads()[index];
    } catch (e) {
      return 0;
    }
    if (!pad || !pad.connected || pad.mapping !== 'standard') {
      return 0;
    }
    var held = function (i) {
      var b = pad.buttons[i];
      return b && (b.pressed || b.value > 0.5) ? 1 : 0;
    };
    var axis = function (i) {
      var v = pad.axes.length > i ? pad.axes[i] : 0;
      return Math.round(Math.max(-1, Math.min(1, v)) * 32767);
    };
    var values = [held(12), held(13), held(14), held(15),
      held(0) | held(1) | held(2) | held(3) | held(4) | held(5), held(8) | held(9), axis(0), axis(1)];
    HEAP32.set(values, out >> 2);
    return 1;
  },

  web_name_key: function (name, scanCode) {
    Module['keyCodes'] = Module['keyCodes'] || {};
    Module['keyCodes'][UTF8ToString(name)] = scanCode;
  },

  web_focus_on_button: function () {
    var focused = document.activeElement;
    return focused && ['BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'A'].indexOf(focused.tagName) >= 0 ? 1 : 0;
  },

  // The sleep's timer keeps the runtime alive as emscripten_sleep's does; a
  // wake ends it early, after the handler that asked has returned (a
  // microtask), never inside it.
  web_sleep__deps: ['$callUserCallback', '$runtimeKeepalivePush', '$runtimeKeepalivePop'],
  web_sleep: function (ms) {
    Asyncify.handleSleep(function (wakeUp) {
      runtimeKeepalivePush();
      var timer = 0;
      var wake = function () {
        if (Module['wakeGame'] !== wake) {
          return;
        }
        Module['wakeGame'] = null;
        clearTimeout(timer);
        runtimeKeepalivePop();
        callUserCallback(wakeUp);
      };
      Module['wakeGame'] = wake;
      timer = setTimeout(wake, ms);
    });
  },

  web_wake: function () {
    var wake = Module['wakeGame'];
    if (wake) {
      Promise.resolve().then(wake);
    }
  },

  web_game_ended: function (code) {
    if (Module['onGameEnded']) {
      Module['onGameEnded'](code);
    }
  },
});
