// Level links, shared by the game page (carblast.html) and the workshop
// (editor.html). A link carries a level file's bytes in the URL fragment:
// "#level=" and the bytes compressed as a raw DEFLATE stream, written in
// base64url without padding. The fragment never reaches a server.
//
// Everything that comes from a link or a file is shown with textContent,
// never as HTML.
'use strict';

var LevelLink = (function () {
  var KEY = '#level=';
  // A link that unpacks to more than this is refused unread.
  var MAX_BYTES = 1 << 20;
  // Compressed bytes fed to the decompressor at a time: DEFLATE unpacks at
  // most about 1:1032, so one piece never yields much more than the limit.
  var PIECE = 512;
  // No level of up to MAX_BYTES needs a longer text: stored DEFLATE blocks
  // add 5 bytes per 64 KiB, base64url 4 characters per 3 bytes.
  var MAX_TEXT = Math.ceil((MAX_BYTES + 5 * 17 + 16) * 4 / 3);
  // Where the workshop leaves the level it sent to the game page, so that
  // the game page can offer the way back.
  var FROM_EDITOR = 'carblast.fromEditor';

  // The sentences a refused link gives; carblast-check unlink says the same.
  var MESSAGES = {
    base64: 'This level link is damaged: it holds characters a level link never has, or it ' +
      'was cut short.',
    deflate: 'This level link is damaged: its level cannot be unpacked.',
    large: 'This level link unpacks to more than 1 MiB, far more than any level, so it is not ' +
      'opened.',
    browser: 'This browser cannot unpack level links; a recent Chrome, Edge, Firefox or Safari can.',
  };

  function LevelLinkError(kind) {
    this.name = 'LevelLinkError';
    this.kind = kind;
    this.message = MESSAGES[kind];
  }
  LevelLinkError.prototype = Object.create(Error.prototype);
  LevelLinkError.prototype.constructor = LevelLinkError;

  function toBase64url(bytes) {
    var binary = '';
    for (var at = 0; at < bytes.length; at += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
    }
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  var ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';

  // Strict, as the desktop tool: no padding, no other characters, no bits
  // left over, so that every level has one spelling.
  function fromBase64url(text) {
    if (text.length > MAX_TEXT) {
      throw new LevelLinkError('large');
    }
    if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) {
      throw new LevelLinkError('base64');
    }
    var rest = text.length % 4;
    if (rest !== 0) {
      var last = ALPHABET.indexOf(text[text.length - 1]);
      if ((last & (rest === 2 ? 15 : 3)) !== 0) {
        throw new LevelLinkError('base64');
      }
    }
    var binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    var bytes = new Uint8Array(binary.length);
    for (var k = 0; k < binary.length; ++k) {
      bytes[k] = binary.charCodeAt(k);
    }
    return bytes;
  }

  function joined(chunks, total) {
    var out = new Uint8Array(total);
    var at = 0;
    chunks.forEach(function (chunk) {
      out.set(chunk, at);
      at += chunk.byteLength;
    });
    return out;
  }

  // The payload (the text after "#level=") for a level file's bytes.
  async function encode(bytes) {
    if (typeof CompressionStream !== 'function') {
      throw new LevelLinkError('browser');
    }
    var stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
    var reader = stream.getReader();
    var chunks = [];
    var total = 0;
    for (;;) {
      var step = await reader.read();
      if (step.done) {
        break;
      }
      chunks.push(step.value);
      total += step.value.byteLength;
    }
    return toBase64url(joined(chunks, total));
  }

  // The level file's bytes a payload holds. Throws a LevelLinkError. The
  // compressed bytes go in piece by piece while the output is read, and
  // reading stops as soon as the output passes the limit: a small link that
  // would unpack to gigabytes costs little more than the limit.
  async function decode(payload) {
    var packed = fromBase64url(payload);
    if (typeof DecompressionStream !== 'function') {
      throw new LevelLinkError('browser');
    }
    var stream = new DecompressionStream('deflate-raw');
    var writer = stream.writable.getWriter();
    var reader = stream.readable.getReader();
    var stopped = false;
    var feeding = (async function () {
      for (var at = 0; at < packed.length && !stopped; at += PIECE) {
        await writer.write(packed.subarray(at, at + PIECE));
      }
      if (!stopped) {
        await writer.close();
      }
    })().catch(function () {
      // The read side reports the same failure.
    });
    var chunks = [];
    var total = 0;
    try {
      for (;;) {
        var step = await reader.read();
        if (step.done) {
          break;
        }
        total += step.value.byteLength;
        if (total > MAX_BYTES) {
          throw new LevelLinkError('large');
        }
        chunks.push(step.value);
      }
    } catch (error) {
      stopped = true;
      reader.cancel().catch(function () {});
      writer.abort().catch(function () {});
      throw error instanceof LevelLinkError ? error : new LevelLinkError('deflate');
    }
    await feeding;
    return joined(chunks, total);
  }

  // The payload in a text: a whole address, its fragment, or the payload
  // alone; null when a fragment holds no level.
  function payloadOf(text) {
    var at = text.indexOf(KEY);
    if (at >= 0) {
      return text.slice(at + KEY.length).trim();
    }
    if (text.indexOf('#') >= 0 || text === '') {
      return null;
    }
    return text.trim();
  }

  // The payload of this page's own fragment, or null.
  function ownPayload() {
    return location.hash.indexOf(KEY) === 0 ? location.hash.slice(KEY.length) : null;
  }

  // The address of the game page beside this page, playing payload.
  function gameLink(payload) {
    return new URL('carblast.html', location.href).href.replace(/[?#].*$/, '') + KEY + payload;
  }

  function element(tag, text, attributes) {
    var node = document.createElement(tag);
    if (text) {
      node.textContent = text;
    }
    Object.keys(attributes || {}).forEach(function (name) {
      node.setAttribute(name, attributes[name]);
    });
    return node;
  }

  // The game page's part: called once from the page's set-up, before the
  // game's script loads. With a level in the fragment, the game waits until
  // it is unpacked and then finds it as dat/map/lev1.dat; a refused link
  // shows its sentence and a button to play the shipped level instead. The
  // page also gets its links to the workshop.
  function setUpGame(Module) {
    var payload = ownPayload();
    var bar = element('nav', '', { id: 'level-nav', 'aria-label': 'Levels' });
    var fromEditor = false;
    try {
      fromEditor = payload !== null && sessionStorage.getItem(FROM_EDITOR) === payload;
    } catch (error) {
      fromEditor = false;
    }
    if (fromEditor) {
      bar.appendChild(element('a', 'Back to the workshop', { id: 'level-back', href: 'editor.html' + KEY + payload }));
      bar.appendChild(document.createTextNode(' · '));
    }
    bar.appendChild(element('a', 'Make a level', { id: 'make-level', href: 'editor.html' }));
    var host = document.getElementById('panel') || (Module.canvas && Module.canvas.parentNode) || document.body;
    host.appendChild(bar);
    // A new link pasted into the address bar is a new game.
    window.addEventListener('hashchange', function () {
      location.reload();
    });
    if (payload === null) {
      return;
    }

    var level = null;
    var refusal = null;
    var unpacking = decode(payload).then(
      function (bytes) {
        level = bytes;
      },
      function (error) {
        refusal = error instanceof LevelLinkError ? error : new LevelLinkError('deflate');
      });
    Module.preRun = [].concat(Module.preRun || [], function () {
      Module.addRunDependency('level-link');
      unpacking.then(function () {
        if (refusal === null) {
          Module.removeRunDependency('level-link');
          return;
        }
        // The game never starts: the sentence and a way on take its place.
        var box = element('div', '', { id: 'level-refused', role: 'alert' });
        box.appendChild(element('p', refusal.message));
        var play = element('button', 'Play the shipped level', { type: 'button', id: 'play-shipped' });
        play.addEventListener('click', function () {
          location.href = location.href.replace(/#.*$/, '');
        });
        box.appendChild(play);
        if (Module.canvas) {
          Module.canvas.hidden = true;
        }
        if (Module.setStatus) {
          Module.setStatus('');
        }
        host.insertBefore(box, host.firstChild);
        play.focus();
      });
    });
    // After the data package has filled the file system and before main:
    // the level replaces the shipped one, which the package cannot write
    // over any more.
    var initialized = Module.onRuntimeInitialized;
    Module.onRuntimeInitialized = function () {
      var files = typeof FS !== 'undefined' ? FS : Module.FS;
      files.writeFile('dat/map/lev1.dat', level);
      Module.levelFromLink = true;
      if (initialized) {
        initialized.apply(this, arguments);
      }
    };
  }

  // The workshop's part: remembered so that the game page offers Back.
  function markFromEditor(payload) {
    try {
      sessionStorage.setItem(FROM_EDITOR, payload);
    } catch (error) {
      // Without session storage the game page simply offers no Back link;
      // the browser's own Back still returns.
    }
  }

  return {
    KEY: KEY,
    MAX_BYTES: MAX_BYTES,
    MESSAGES: MESSAGES,
    LevelLinkError: LevelLinkError,
    encode: encode,
    decode: decode,
    payloadOf: payloadOf,
    ownPayload: ownPayload,
    gameLink: gameLink,
    setUpGame: setUpGame,
    markFromEditor: markFromEditor,
  };
})();
