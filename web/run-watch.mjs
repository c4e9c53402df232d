// The watch page: carblast.html#run=... plays the run with the game's own
// code, its reads answered from the run (src/game/watch_loop.cpp), with
// pause and resume (button and Space), one frame forward while paused
// (button and →), speeds from ×½ to ×8, restart, a bar of the frame and the
// time, "Play this level", and at the end whether the run ended as recorded.
// A refused link or run shows its one sentence instead of a game.
//
// The page only unpacks the link; the game reads the run with its own reader
// (src/program/web/web_runs.cpp) and tells the page whether it took it and,
// if so, its frame count, the length of a frame and its level
// (Module.onWatchOpened), else the refusal's sentence (Module.onWatchRefused).
//
// Everything that comes from a link is shown with textContent, never as HTML.
import { showRefusal } from './game-level.mjs';
import { KEY, LevelLinkError, RUN_KEY, decode, encode, fragmentPayload, gameLink } from './level-link.mjs';

const $ = (id) => document.getElementById(id);
const WATCH_FILE = '/watch.run';

export const isWatching = (hash) => fragmentPayload(hash, RUN_KEY) !== null;

// m:ss.s of frame count at the game's own speed, a frame lasting frameSeconds.
function time(frames, frameSeconds) {
  const tenths = Math.round(frames * frameSeconds * 10);
  const minutes = Math.floor(tenths / 600);
  const seconds = ((tenths % 600) / 10).toFixed(1).padStart(4, '0');
  return `${minutes}:${seconds}`;
}

// The game never plays: the sentence takes its place and the watch controls'.
function refuse(Module, host, sentence) {
  $('watch').hidden = true;
  showRefusal(Module, host, 'run-refused', sentence);
}

// The controls' state, sent to the game whenever it changes; level is the
// run's, for "Play this level".
function controls(Module, level) {
  const state = { paused: false, speed: 2, frame: 0 };
  const send = () => {
    Module._web_watch_set?.(state.paused ? 1 : 0, state.speed);
    $('watch-pause').textContent = state.paused ? 'Go on' : 'Pause';
    $('watch-pause').setAttribute('aria-label', state.paused ? 'Go on (Space)' : 'Pause (Space)');
  };
  const pause = (on) => {
    state.paused = on;
    send();
  };
  const step = () => (state.paused ? Module._web_watch_step?.() : pause(true));
  $('watch-pause').addEventListener('click', () => pause(!state.paused));
  $('watch-step').addEventListener('click', step);
  $('watch-restart').addEventListener('click', () => Module._web_watch_restart?.());
  for (const b of document.querySelectorAll('[data-speed]')) {
    b.addEventListener('click', () => {
      state.speed = Number(b.dataset.speed);
      document.querySelectorAll('[data-speed]').forEach((o) => o.setAttribute('aria-pressed', String(o === b)));
      send();
    });
  }
  $('watch-play').addEventListener('click', async () => {
    location.href = gameLink(location.href, await encode(level), KEY);
  });
  document.addEventListener('keydown', (event) => {
    const onControl = ['BUTTON', 'INPUT', 'A'].includes(document.activeElement?.tagName);
    if (event.code === 'Space' && !onControl) {
      event.preventDefault();
      pause(!state.paused);
    } else if (event.code === 'ArrowRight' && state.paused) {
      event.preventDefault();
      step();
    }
  });
}

function showProgress(Module, total, frameSeconds) {
  Module.onWatchShown = (frame) => {
    $('watch-progress').value = total === 0 ? 1 : frame / total;
    $('watch-where').textContent =
      `Frame ${frame} of ${total} · ${time(frame, frameSeconds)} of ${time(total, frameSeconds)}`;
    if (frame < total) {
      $('watch-end').hidden = true;
      delete $('watch-end').dataset.ended;
    }
  };
  Module.onWatchEnded = (difference) => {
    const end = $('watch-end');
    end.textContent = difference === ''
      ? 'The run ended as recorded.'
      : `The run did not end as recorded: ${difference}.`;
    end.dataset.ended = difference === '' ? 'as-recorded' : 'differs';
    end.hidden = false;
  };
}

// Called once from the page's set-up for a #run= address, before the game's
// script loads: the link is unpacked here and the run written where the game
// finds it (--watch FILE); the game reads it.
export function setUpWatch(Module, host) {
  document.getElementById('game').classList.add('watching');
  $('watch').hidden = false;
  for (const id of ['keys', 'touch-help', 'fullscreen-note', 'touch-toggle']) {
    $(id).hidden = true;
  }
  // { bytes } of the run, or { refusal } with the link's sentence.
  const unpacking = decode(fragmentPayload(location.hash, RUN_KEY), 'run').then(
    (bytes) => ({ bytes }),
    (error) => ({ refusal: (error instanceof LevelLinkError ? error : new LevelLinkError('deflate', 'run')).message }),
  );
  let bytes = null;
  let refused = false;
  const refuseWith = (sentence) => {
    refused = true;
    refuse(Module, host, sentence);
  };
  Module.arguments = ['--watch', WATCH_FILE];
  Module.onWatchOpened = ({ frames, frameSeconds, level }) => {
    showProgress(Module, frames, frameSeconds);
    controls(Module, level);
  };
  // The game ends right after it refuses the run: the sentence stays, with no
  // end screen over it.
  Module.onWatchRefused = refuseWith;
  const ended = Module.onGameEnded;
  Module.onGameEnded = function (...args) {
    if (!refused) {
      ended?.apply(this, args);
    }
  };
  Module.preRun.push(() => {
    Module.addRunDependency('run-link');
    unpacking.then((unpacked) => {
      if (unpacked.refusal !== undefined) {
        refuseWith(unpacked.refusal);
        return;
      }
      bytes = unpacked.bytes;
      Module.removeRunDependency('run-link');
    });
  });
  const initialized = Module.onRuntimeInitialized;
  Module.onRuntimeInitialized = function (...args) {
    (globalThis.FS ?? Module.FS).writeFile(WATCH_FILE, bytes);
    initialized?.apply(this, args);
  };
}
