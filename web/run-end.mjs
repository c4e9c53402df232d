// The end screen's run: when Esc (or Quit) ends a game, the page takes the
// game's run from the game (recorded by its own recorder, handed over by
// web_run_data / web_run_size before the runtime stops) and offers to watch
// it, to share its link (copied), to save it as a file, and shows the link
// in a read-only field named "Run link".
import { download } from './download.mjs';
import { RUN_KEY, encode, gameLink } from './level-link.mjs';

const $ = (id) => document.getElementById(id);

// The run's bytes, copied out of the game's memory, or null when it kept none.
function takeRun(Module) {
  const size = Module._web_run_size ? Module._web_run_size() : 0;
  if (size <= 0) {
    return null;
  }
  const at = Module._web_run_data();
  return Module.HEAPU8.slice(at, at + size);
}

function say(text) {
  $('run-said').textContent = text;
}

async function share(link) {
  try {
    await navigator.clipboard.writeText(link);
    say('The run link is copied.');
  } catch {
    $('run-link').select();
    say('Copy the run link from the field: this browser did not let the page copy it.');
  }
}

async function offer(bytes) {
  $('run-parts').hidden = false;
  $('run-save').addEventListener('click', () => download('carblast.run', bytes, 'application/octet-stream'));
  let link;
  try {
    link = gameLink(location.href, await encode(bytes, 'run'), RUN_KEY);
  } catch (error) {
    say(error.message);
    return;
  }
  $('run-link').value = link;
  $('run-watch').disabled = false;
  $('run-share').disabled = false;
  $('run-watch').addEventListener('click', () => {
    location.href = link;
  });
  $('run-share').addEventListener('click', () => share(link));
  document.body.dataset.runLink = 'ready';
}

// Called once by the page before the game starts, for a game that is played
// (not watched).
export function setUpRunEnd(Module) {
  const ended = Module.onGameEnded;
  Module.onGameEnded = function (code) {
    // Now, while the game's memory is still there.
    const bytes = takeRun(Module);
    ended.call(this, code);
    if (bytes !== null) {
      Module.runBytes = bytes; // read by the browser tests
      offer(bytes);
    }
  };
}
