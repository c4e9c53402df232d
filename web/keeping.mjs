// What the workshop keeps in the browser, so that no level is lost:
// - this tab's level in session storage (a reload of the tab shows it, even
//   when another tab has painted since);
// - the latest level of any tab in local storage, for a new tab;
// - a short list of earlier levels: the player's own level when a link or a
//   file replaces it, and another tab's level when this tab writes over it.
// Tabs tell each other when they keep a level (a BroadcastChannel), so that
// each can say that it is not the only one. A browser that keeps nothing
// (full or turned-off storage) is reported once through cannotKeep.

const LATEST = 'carblast.workshop.level';
const LATEST_TAB = 'carblast.workshop.level.tab';
const RECENT = 'carblast.workshop.recent';
const OWN = 'carblast.workshop.tab-level';
const RECENT_MAX = 8;
const CHANNEL = 'carblast.workshop';

function read(storage, key) {
  try {
    return storage.getItem(key);
  } catch {
    return null;
  }
}

let tab = '';
let channel = null;
let othersSeen = false;
let warned = false;
let reportCannotKeep = () => {};

function recent() {
  try {
    const list = JSON.parse(read(localStorage, RECENT) ?? '[]');
    return Array.isArray(list) ? list.filter((e) => typeof e?.text === 'string') : [];
  } catch {
    return [];
  }
}

function failed() {
  if (!warned) {
    warned = true;
    reportCannotKeep();
  }
  return false;
}

// Puts text at the head of the earlier levels, with a note of where it came
// from; the same text is listed once.
function remember(text, note) {
  const list = [{ text, note, when: Date.now() }, ...recent().filter((e) => e.text !== text)];
  try {
    localStorage.setItem(RECENT, JSON.stringify(list.slice(0, RECENT_MAX)));
    return true;
  } catch {
    return failed();
  }
}

// Keeps text as this tab's level and as the latest one. Another tab's latest
// level that this would replace goes to the earlier levels first.
function keep(text) {
  try {
    sessionStorage.setItem(OWN, text);
    const latest = read(localStorage, LATEST);
    const owner = read(localStorage, LATEST_TAB);
    if (latest !== null && owner !== null && owner !== tab && latest !== text) {
      remember(latest, 'from another tab');
    }
    localStorage.setItem(LATEST, text);
    localStorage.setItem(LATEST_TAB, tab);
    warned = false;
  } catch {
    return failed();
  }
  channel?.postMessage({ kind: 'kept', tab });
  return true;
}

// otherTab(kind) is called when another workshop tab speaks up;
// cannotKeep() once when the browser keeps nothing (until it keeps again).
export function createKeeper({ otherTab, cannotKeep }) {
  reportCannotKeep = cannotKeep;
  tab = `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 8)}`;
  channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel(CHANNEL) : null;
  channel?.addEventListener('message', (event) => {
    if (event.data?.tab !== tab) {
      if (event.data?.kind === 'hello') {
        channel.postMessage({ kind: 'here', tab });
      }
      othersSeen = true;
      otherTab(event.data?.kind);
    }
  });
  channel?.postMessage({ kind: 'hello', tab });
  return {
    keep,
    remember,
    recent,
    // The level to start from: this tab's own (after a reload), else the
    // latest of any tab, else null.
    initial: () => read(sessionStorage, OWN) ?? read(localStorage, LATEST),
    othersOpen: () => othersSeen,
  };
}
