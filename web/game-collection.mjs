// The game page's part of the collection of levels: carblast.html?level=NAME
// plays that level of the collection (its file put where the game reads its
// level, as a level link's is), the page names the level being played, and
// when a game ends "Next level" plays the next level of the collection (after
// the last, the first). A level link in the fragment wins over ?level=.
//
// What comes from the manifest is shown with textContent, never as HTML.
import { fetchLevelFile, isShortName, loadCollection } from './collection.mjs';
import { showRefusal } from './game-level.mjs';
import { fragmentPayload } from './level-link.mjs';

const $ = (id) => document.getElementById(id);

// The level of the collection the address names, or null.
export const levelOfAddress = (search) => new URLSearchParams(search).get('level');

// The level being played and the next one: without ?level= the shipped
// level, the collection's first; a level link is none of the collection's.
function placeIn(levels, name, fromLink) {
  const index = fromLink ? -1 : name === null ? 0 : levels.findIndex((level) => level.name === name);
  return { current: levels[index] ?? null, next: levels[(index + 1) % levels.length] };
}

function showTitle(host, current, fromLink) {
  const words = current ? `${current.title}, by ${current.author}` : fromLink ? 'A shared level' : null;
  if (words === null) {
    return;
  }
  const title = document.createElement('p');
  title.id = 'level-title';
  title.textContent = words;
  host.querySelector('h1').after(title);
  document.title = `${current ? current.title : words} — carblast`;
}

function offerNext(next) {
  const button = document.createElement('button');
  button.type = 'button';
  button.id = 'next-level';
  button.textContent = `Next level: ${next.title}`;
  button.addEventListener('click', () => {
    location.href = `carblast.html?level=${encodeURIComponent(next.name)}`;
  });
  $('again').after(button);
}

// The level's bytes go where the game reads its level, before main.
function playFromCollection(Module, host, name, collection) {
  let level = null;
  let refusal = null;
  const fetching = collection.then((levels) => {
    if (!isShortName(name) || !levels.some((l) => l.name === name)) {
      throw new Error(`The collection has no level called “${name}”.`);
    }
    return fetchLevelFile(name, 'level');
  }).then((bytes) => {
    level = bytes;
  }, (error) => {
    refusal = error.message;
  });
  Module.preRun.push(() => {
    Module.addRunDependency('collection-level');
    fetching.then(() => {
      if (refusal === null) {
        Module.removeRunDependency('collection-level');
      } else {
        showRefusal(Module, host, 'level-refused', refusal);
      }
    });
  });
  const initialized = Module.onRuntimeInitialized;
  Module.onRuntimeInitialized = function (...args) {
    (globalThis.FS ?? Module.FS).writeFile('dat/map/lev1.dat', level);
    initialized?.apply(this, args);
  };
}

// Called once from the page's set-up, for a game that is played (not
// watched), after the level links' set-up (setUpGameLevel).
export function setUpCollectionLevel(Module, host) {
  const fromLink = fragmentPayload(location.hash) !== null;
  const name = fromLink ? null : levelOfAddress(location.search);
  const collection = loadCollection();
  if (name !== null) {
    playFromCollection(Module, host, name, collection);
    const edit = $('make-level');
    edit.href = `editor.html?level=${encodeURIComponent(name)}`;
    edit.textContent = 'Edit this level';
  }
  const gallery = document.createElement('a');
  gallery.id = 'gallery-link';
  gallery.href = 'levels.html';
  gallery.textContent = 'All levels';
  $('level-nav').append(' · ', gallery);

  let place = null;
  collection.then((levels) => {
    place = placeIn(levels, name, fromLink);
    showTitle(host, place.current, fromLink);
  }, (error) => console.warn('carblast: the collection of levels:', error));
  const ended = Module.onGameEnded;
  Module.onGameEnded = function (code) {
    ended.call(this, code);
    if (place !== null) {
      offerNext(place.next);
    }
  };
}
