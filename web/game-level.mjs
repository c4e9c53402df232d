// The game page's level links: a level from the page's own #level= fragment
// replaces the shipped one before the game starts; a refused link shows its
// sentence and a way to play the shipped level instead. The page's links to
// the workshop: "Edit this level" carries the level being played, and a game
// started from the workshop offers the way back.
//
// Everything that comes from a link is shown with textContent, never as HTML.
import { KEY, LevelLinkError, decode, fragmentPayload } from './level-link.mjs';
import { element } from './element.mjs';

// Where the workshop leaves the level it sent to the game page.
export const FROM_EDITOR = 'carblast.fromEditor';

function cameFromEditor(payload) {
  try {
    return payload !== null && sessionStorage.getItem(FROM_EDITOR) === payload;
  } catch {
    return false;
  }
}

// A refused level or run: the sentence (box id) and a way to play the shipped
// level take the game's place.
export function showRefusal(Module, host, id, sentence) {
  const box = element('div', '', { id, role: 'alert' });
  box.appendChild(element('p', sentence));
  const play = element('button', 'Play the shipped level', { type: 'button', id: 'play-shipped' });
  play.addEventListener('click', () => {
    location.href = location.href.replace(/[?#].*$/, '');
  });
  box.appendChild(play);
  Module.canvas.hidden = true;
  Module.setStatus('');
  host.insertBefore(box, host.firstChild);
  // Ringed in every engine: the page moved the focus, and the player must
  // see where (Firefox rings a button focused by a script only when asked).
  play.focus({ focusVisible: true });
}

// Called once from the page's set-up, before the game's script loads. With a
// level in the fragment the game waits until it is unpacked and then finds
// it as dat/map/lev1.dat.
export function setUpGameLevel(Module, host) {
  const payload = fragmentPayload(location.hash);
  const bar = element('nav', '', { id: 'level-nav', 'aria-label': 'Levels' });
  if (cameFromEditor(payload)) {
    bar.append(element('a', 'Back to the workshop', { id: 'level-back', href: `editor.html${KEY}${payload}` }), ' · ');
  }
  // The level being played goes to the workshop with it; the shipped level
  // opens the workshop on its own.
  const edit = payload === null ? 'editor.html' : `editor.html${KEY}${payload}`;
  bar.append(element('a', payload === null ? 'Make a level' : 'Edit this level', { id: 'make-level', href: edit }));
  host.appendChild(bar);
  // A new link pasted into the address bar is a new game.
  window.addEventListener('hashchange', () => location.reload());
  if (payload === null) {
    return;
  }

  let level = null;
  let refusal = null;
  const unpacking = decode(payload).then(
    (bytes) => {
      level = bytes;
    },
    (error) => {
      refusal = error instanceof LevelLinkError ? error : new LevelLinkError('deflate');
    },
  );
  Module.preRun.push(() => {
    Module.addRunDependency('level-link');
    unpacking.then(() => {
      if (refusal === null) {
        Module.removeRunDependency('level-link');
        return;
      }
      showRefusal(Module, host, 'level-refused', refusal.message);
    });
  });
  // After the data package has filled the file system and before main: the
  // level replaces the shipped one, which the package cannot write over any
  // more.
  const initialized = Module.onRuntimeInitialized;
  Module.onRuntimeInitialized = function (...args) {
    (globalThis.FS ?? Module.FS).writeFile('dat/map/lev1.dat', level);
    Module.levelFromLink = true;
    initialized?.apply(this, args);
  };
}

// The workshop's part: remembered so that the game page offers Back.
export function markFromEditor(payload) {
  try {
    sessionStorage.setItem(FROM_EDITOR, payload);
  } catch {
    // Without session storage the game page simply offers no Back link; the
    // browser's own Back still returns.
  }
}
