// What the workshop keeps in the browser, so that no level is lost:
// - this tab's level in session storage (a reload of the tab shows it, even
//   when another tab has painted since);
// - the latest level of any tab in local storage, for a new tab;
// - a list of earlier levels: the player's own level when a link or a file
//   replaces it, and another tab's level when this tab writes over it.
// The player's own levels and other tabs' levels are the player's work and
// are never dropped to make room: a level that came from a link or a file
// and was replaced unchanged can be opened again from where it came, so only
// those are dropped (the oldest first, beyond ARRIVED_MAX, or when the
// storage is full). Another tab's level is listed once per tab, as last
// kept, since each of its strokes supersedes the one before.
// Tabs tell each other when they keep a level (a BroadcastChannel), so that
// each can say that it is not the only one. While the browser keeps nothing
// (full or turned-off storage), failing() is true.

const LATEST = 'carblast.workshop.level';
const LATEST_TAB = 'carblast.workshop.level.tab';
const RECENT = 'carblast.workshop.recent';
const OWN = 'carblast.workshop.tab-level';
const ARRIVED_MAX = 8;
const CHANNEL = 'carblast.workshop';

// The kinds of earlier level, the dearest first: the player's own, another
// tab's, one that arrived and was not changed.
const KINDS = ['own', 'tab', 'arrived'];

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
let failing = false;
let reportKeeping = () => {};
let reportListChanged = () => {};

// The kept list; an entry from before kinds were kept counts as the
// player's own.
function recent() {
  try {
    const list = JSON.parse(read(localStorage, RECENT) ?? '[]');
    return Array.isArray(list)
      ? list.filter((e) => typeof e?.text === 'string').map((e) => ({ ...e, kind: KINDS.includes(e.kind) ? e.kind : 'own' }))
      : [];
  } catch {
    return [];
  }
}

function setFailing(now) {
  if (failing !== now) {
    failing = now;
    reportKeeping(now);
  }
}

function failed() {
  setFailing(true);
  return false;
}

// Writes list, dropping arrived levels from its end while the storage is
// too full for it; false when even the player's levels alone do not fit.
function write(list) {
  let keptList = list;
  for (;;) {
    try {
      localStorage.setItem(RECENT, JSON.stringify(keptList));
      reportListChanged();
      return true;
    } catch {
      const last = keptList.findLastIndex((e) => e.kind === 'arrived');
      if (last < 0) {
        return false;
      }
      keptList = keptList.toSpliced(last, 1);
    }
  }
}

// Puts text at the head of the earlier levels (newest first), with a note of
// where it came from. The same text is listed once (as the dearer of its
// kinds), and so is another tab (from: its latest level). False when it
// could not be kept.
function remember(text, note, kind = 'own', from = null) {
  const old = recent();
  const same = old.filter((e) => e.text === text || (from !== null && e.from === from));
  const dearest = Math.min(KINDS.indexOf(kind), ...same.map((e) => KINDS.indexOf(e.kind)));
  const entry = { text, note, when: Date.now(), kind: KINDS[dearest], ...(from !== null && { from }) };
  const list = [entry, ...old.filter((e) => !same.includes(e))];
  const arrived = list.filter((e) => e.kind === 'arrived');
  return write(list.filter((e) => e.kind !== 'arrived' || arrived.indexOf(e) < ARRIVED_MAX)) || failed();
}

// Writes text as this tab's level and as the latest one; false when another
// tab's latest level that this would replace cannot go to the earlier levels
// first (it stays the latest). Throws what the storage throws.
function writeLevel(text) {
  sessionStorage.setItem(OWN, text);
  const latest = read(localStorage, LATEST);
  const owner = read(localStorage, LATEST_TAB);
  if (latest !== null && owner !== null && owner !== tab && latest !== text &&
      !remember(latest, 'from another tab', 'tab', owner)) {
    return false;
  }
  localStorage.setItem(LATEST, text);
  localStorage.setItem(LATEST_TAB, tab);
  return true;
}

// Drops the levels that arrived and were replaced unchanged, to make room for
// the player's; false when there were none.
function makeRoom() {
  const list = recent();
  const mine = list.filter((e) => e.kind !== 'arrived');
  return mine.length < list.length && write(mine);
}

// Keeps text as this tab's level and as the latest one, making room when the
// storage is full.
function keep(text) {
  for (let tries = 2; tries > 0; --tries) {
    try {
      if (!writeLevel(text)) {
        return false;
      }
      setFailing(false);
      channel?.postMessage({ kind: 'kept', tab });
      return true;
    } catch {
      if (tries === 1 || !makeRoom()) {
        break;
      }
    }
  }
  return failed();
}

// otherTab(kind) is called when another workshop tab speaks up;
// keepingChanged(failing) when the browser begins to keep nothing or keeps
// again; listChanged() when the earlier levels change, here or in another tab.
export function createKeeper({ otherTab, keepingChanged, listChanged }) {
  reportKeeping = keepingChanged;
  reportListChanged = listChanged;
  window.addEventListener('storage', (event) => {
    if (event.key === RECENT || event.key === null) {
      listChanged();
    }
  });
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
    failing: () => failing,
  };
}
