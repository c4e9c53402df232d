// The gallery (levels.html): every level of the collection with its picture
// (drawn by the replay tool from the level's demo, so it is what the game
// draws), its title and its author, and three ways in: Play (the game page
// on that level), Watch the demo (the watch page with the level's demo run)
// and Open in the workshop. What comes from the manifest is shown with
// textContent, never as HTML.
import { fetchLevelFile, levelFiles, loadCollection } from './collection.mjs';
import { RUN_KEY, encode, gameLink } from './level-link.mjs';
import { element } from './element.mjs';

const $ = (id) => document.getElementById(id);

// The link's name starts with the words it shows, then says which level.
const action = (words, level, href, kind) => element('a', words, {
  'aria-label': `${words}: ${level.title}`,
  'data-action': kind,
  ...(href ? { href } : { 'aria-disabled': 'true' }),
});

function card(level) {
  const item = element('li', '', { class: 'level', id: `level-${level.name}` });
  item.append(
    element('img', '', {
      src: levelFiles(level.name).picture, width: '160', height: '120',
      alt: `${level.title} as it starts: the level's walls, the car at the top left`,
    }),
    element('h2', level.title),
    element('p', `by ${level.author} · on the desktop: carblast ${level.name}`),
  );
  const actions = element('div', '', { class: 'actions' });
  actions.append(
    action('Play', level, `carblast.html?level=${encodeURIComponent(level.name)}`, 'play'),
    action('Watch the demo', level, null, 'watch'),
    action('Open in the workshop', level, `editor.html?level=${encodeURIComponent(level.name)}`, 'edit'),
  );
  item.append(actions);
  return item;
}

// The demo's run link, made from its run file; the link waits until then.
async function linkDemo(level, link) {
  const payload = await encode(await fetchLevelFile(level.name, 'run'), 'run');
  link.href = gameLink(location.href, payload, RUN_KEY);
  link.removeAttribute('aria-disabled');
}

async function start() {
  let levels;
  try {
    levels = await loadCollection();
  } catch (error) {
    $('gallery-status').textContent = `The levels could not be loaded: ${error.message}`;
    return;
  }
  const list = $('gallery');
  const cards = levels.map(card);
  list.append(...cards);
  $('gallery-status').textContent = `${levels.length} levels`;
  const demos = levels.map((level, k) => linkDemo(level, cards[k].querySelector('[data-action="watch"]'))
    .catch((error) => console.warn(`carblast: the demo of ${level.name}:`, error)));
  await Promise.all(demos);
  document.body.dataset.ready = 'true'; // read by the browser tests
}

if ('serviceWorker' in navigator && window.isSecureContext) {
  navigator.serviceWorker.register('sw.js').catch((error) => console.warn('carblast: no offline copy:', error));
}
start();
