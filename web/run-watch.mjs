// The watch page: carblast.html#run=... plays the run with the game's own
// code, its reads answered from the run (src/game/run_watch.cpp), with
// pause and resume (button and Space), one frame forward while paused
// (button and →), speeds from ×½ to ×8, restart, a bar of the frame and the
// time, "Play this level", and at the end whether the run ended as recorded.
// A refused link or run shows its one sentence instead of a game.
//
// Everything that comes from a link is shown with textContent, never as HTML.
import { KEY, LevelLinkError, RUN_KEY, RUN_MESSAGES, decode, encode, fragmentPayload, gameLink } from './level-link.mjs';
import { FRAME_PERIOD_MS, RunFileError, readRun } from './run-file.mjs';

const $ = (id) => document.getElementById(id);
const WATCH_FILE = '/watch.run';

export const isWatching = (hash) => fragmentPayload(hash, RUN_KEY) !== null;

// m:ss.s of frame count at the game's own speed.
function time(frames) {
  const tenths = Math.round((frames * FRAME_PERIOD_MS) / 100);
  const minutes = Math.floor(tenths / 600);
  const seconds = ((tenths % 600) / 10).toFixed(1).padStart(4, '0');
  return `${minutes}:${seconds}`;
}

function refuse(Module, host, sentence) {
  const box = document.createElement('div');
  box.id = 'run-refused';
  box.setAttribute('role', 'alert');
  const p = document.createElement('p');
  p.textContent = sentence;
  const play = document.createElement('button');
  play.type = 'button';
  play.id = 'play-shipped';
  play.textContent = 'Play the shipped level';
  play.addEventListener('click', () => {
    location.href = location.href.replace(/#.*$/, '');
  });
  box.append(p, play);
  Module.canvas.hidden = true;
  $('watch').hidden = true;
  Module.setStatus('');
  host.insertBefore(box, host.firstChild);
  play.focus();
}

// The controls' state, sent to the game whenever it changes.
function controls(Module, run) {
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
    location.href = gameLink(location.href, await encode(run.level), KEY);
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

function showProgress(Module, total) {
  Module.onWatchShown = (frame) => {
    $('watch-progress').value = total === 0 ? 1 : frame / total;
    $('watch-where').textContent = `Frame ${frame} of ${total} · ${time(frame)} of ${time(total)}`;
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
// script loads: the run is unpacked and read here, then written where the
// game finds it (--watch FILE).
export function setUpWatch(Module, host) {
  document.getElementById('game').classList.add('watching');
  $('watch').hidden = false;
  for (const id of ['keys', 'touch-help', 'fullscreen-note', 'touch-toggle']) {
    $(id).hidden = true;
  }
  let run = null;
  let bytes = null;
  let refusal = null;
  const reading = (async () => {
    bytes = await decode(fragmentPayload(location.hash, RUN_KEY), 'run');
    run = readRun(bytes);
  })().catch((error) => {
    refusal = error instanceof LevelLinkError || error instanceof RunFileError ? error.message : RUN_MESSAGES.deflate;
  });
  Module.arguments = ['--watch', WATCH_FILE];
  Module.onWatchRefused = (sentence) => refuse(Module, host, sentence);
  Module.preRun.push(() => {
    Module.addRunDependency('run-link');
    reading.then(() => {
      if (refusal !== null) {
        refuse(Module, host, refusal);
        return;
      }
      showProgress(Module, run.letters.length);
      controls(Module, run);
      Module.removeRunDependency('run-link');
    });
  });
  const initialized = Module.onRuntimeInitialized;
  Module.onRuntimeInitialized = function (...args) {
    (globalThis.FS ?? Module.FS).writeFile(WATCH_FILE, bytes);
    initialized?.apply(this, args);
  };
}
