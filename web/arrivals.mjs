// Levels arriving in the open workshop: a level link pasted anywhere but a
// text field, one put into the address bar (hashchange), a file dropped on
// the page. Each opens as a new level through the page's openLink(payload,
// how) or openFile(file); a pasted run link goes to watchLink(payload);
// ready() is false until the checker runs.
import * as LevelLink from './level-link.mjs';

const $ = (id) => document.getElementById(id);

export function setUpArrivals({ ready, openLink, openFile, watchLink }) {
  // A link pasted anywhere but a text field opens; so does one put into the
  // address bar while the workshop is open.
  document.addEventListener('paste', (event) => {
    if (event.target instanceof HTMLInputElement || !ready()) {
      return;
    }
    const text = event.clipboardData?.getData('text') ?? '';
    if (/(^|#)level=/.test(text.trim())) {
      event.preventDefault();
      openLink(LevelLink.payloadOf(text), 'Opened the pasted level link');
    } else if (/(^|#)run=/.test(text.trim())) {
      event.preventDefault();
      watchLink(LevelLink.payloadOf(text, LevelLink.RUN_KEY));
    }
  });
  window.addEventListener('hashchange', () => {
    const payload = LevelLink.fragmentPayload(location.hash);
    if (payload !== null && ready()) {
      history.replaceState(null, '', location.pathname + location.search);
      openLink(payload, 'Opened the level link');
    }
  });
  let dragDepth = 0;
  document.addEventListener('dragenter', (event) => {
    if (Array.from(event.dataTransfer?.types ?? []).includes('Files')) {
      dragDepth += 1;
      $('drop-hint').hidden = false;
    }
  });
  document.addEventListener('dragleave', () => {
    dragDepth = Math.max(0, dragDepth - 1);
    $('drop-hint').hidden = dragDepth === 0;
  });
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    dragDepth = 0;
    $('drop-hint').hidden = true;
    const file = event.dataTransfer?.files[0];
    if (file) {
      openFile(file);
    }
  });
}

