// The workshop's way into the collection of levels: "Open a level from the
// collection" lists its levels, and choosing one starts a new level from it;
// editor.html?level=NAME (the gallery's "Open in the workshop") does the
// same when the workshop opens. As for a link, the player's own level goes
// under Earlier levels, and Undo brings it back.
//
// What comes from the manifest is shown with textContent, never as HTML.
import { fetchLevelFile, loadCollection } from './collection.mjs';

const $ = (id) => document.getElementById(id);

let levels = null;

// The collection's levels, loaded once; null after saying why not.
async function collectionLevels(say) {
  try {
    levels ??= await loadCollection();
  } catch (error) {
    say(`The collection of levels could not be loaded: ${error.message}`, true);
  }
  return levels;
}

async function open(level, { openNew, say }) {
  try {
    const bytes = await fetchLevelFile(level.name, 'level');
    openNew(bytes, `your level before “${level.title}” opened from the collection`);
    say(`Opened “${level.title}” by ${level.author} from the collection: the grid shows what the game reads from it. Your previous level is under Earlier levels, and Undo brings it back.`);
  } catch (error) {
    say(`“${level.title}” could not be opened: ${error.message} Your level is shown as it was.`, true);
  }
}

function show(on) {
  $('collection-choices').hidden = !on;
  $('collection').setAttribute('aria-expanded', String(on));
}

// A button a level; choosing one opens it once the workshop runs.
async function list(page) {
  if ((await collectionLevels(page.say)) === null) {
    return;
  }
  const box = $('collection-choices');
  box.replaceChildren(...levels.map((level) => {
    const button = document.createElement('button');
    button.type = 'button';
    button.dataset.level = level.name;
    button.textContent = level.title;
    button.addEventListener('click', () => {
      show(false);
      if (page.ready()) {
        open(level, page);
      }
    });
    return button;
  }));
  show(true);
  box.firstElementChild?.focus();
}

// editor.html?level=NAME, once the workshop runs: the query has done its
// work once read, so that a reload shows this tab's level as kept since.
async function openFromAddress(page) {
  const name = new URLSearchParams(location.search).get('level');
  if (name === null) {
    return;
  }
  history.replaceState(null, '', location.pathname + location.hash);
  if ((await collectionLevels(page.say)) === null) {
    return;
  }
  const level = levels.find((l) => l.name === name);
  if (level) {
    await open(level, page);
  } else {
    page.say(`The collection has no level called “${name}”. Your level is shown as it was.`, true);
  }
}

// The page's openNew(bytes, note) opens a level as a new one; say(text,
// refused) tells the player; ready() is false until the checker runs.
export function setUpCollection(page) {
  $('collection').addEventListener('click', () => {
    if ($('collection-choices').hidden) {
      list(page);
    } else {
      show(false);
    }
  });
  return { openFromAddress: () => openFromAddress(page) };
}
