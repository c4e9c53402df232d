// Debian's Firefox ESR driven over WebDriver BiDi, the protocol it speaks
// itself (no geckodriver): a headless Firefox on a profile of its own, and a
// driver with the few steps the engine-neutral pages (engine-page.mjs) are
// made of. Only what Debian packages: /usr/bin/firefox-esr and node's ws.
import { spawn } from 'node:child_process';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';

import WebSocket from 'ws';

export const FIREFOX = '/usr/bin/firefox-esr';

// A quiet profile: no first-run pages, no update or telemetry traffic, no
// background services a measurement would count; the clipboard readable by
// the tests without the paste menu a player answers; downloads saved in the
// profile's folder without asking.
const PREFS = {
  'browser.shell.checkDefaultBrowser': false,
  'browser.startup.homepage_override.mstone': 'ignore',
  'browser.startup.page': 0,
  'browser.newtabpage.enabled': false,
  'browser.aboutwelcome.enabled': false,
  'browser.safebrowsing.malware.enabled': false,
  'browser.safebrowsing.phishing.enabled': false,
  'browser.safebrowsing.downloads.enabled': false,
  'browser.safebrowsing.update.enabled': false,
  'app.update.disabledForTesting': true,
  'app.normandy.enabled': false,
  'datareporting.policy.dataSubmissionEnabled': false,
  'datareporting.healthreport.uploadEnabled': false,
  'toolkit.telemetry.enabled': false,
  'extensions.update.enabled': false,
  'extensions.getAddons.cache.enabled': false,
  'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false,
  'services.settings.server': 'data:,',
  'dom.events.testing.asyncClipboard': true,
  'browser.download.folderList': 2,
  'browser.download.useDownloadDir': true,
  'browser.download.always_ask_before_handling_new_types': false,
};

// Resolves to the address the browser prints on its standard error once it
// listens, failing with what it printed if it ends first.
function listening(child) {
  return new Promise((resolve, reject) => {
    let said = '';
    child.stderr.on('data', (chunk) => {
      said += chunk;
      const m = /WebDriver BiDi listening on (ws:\/\/\S+)/.exec(said);
      if (m) {
        resolve(m[1]);
      }
    });
    child.on('exit', (code) => reject(new Error(`${FIREFOX} ended (${code}) before listening:\n${said}`)));
  });
}

// One connection: send(method, params) resolves to the command's result or
// rejects with the browser's error.
async function connect(url) {
  const socket = new WebSocket(`${url}/session`);
  await new Promise((resolve, reject) => {
    socket.once('open', resolve);
    socket.once('error', reject);
  });
  const waiting = new Map();
  let last = 0;
  socket.on('message', (data) => {
    const message = JSON.parse(data);
    const pending = waiting.get(message.id);
    if (pending) {
      waiting.delete(message.id);
      if (message.type === 'error') {
        pending.reject(new Error(`${message.error}: ${message.message}`));
      } else {
        pending.resolve(message.result);
      }
    }
  });
  socket.on('close', () => {
    for (const pending of waiting.values()) {
      pending.reject(new Error('the browser closed the connection'));
    }
  });
  const send = (method, params = {}) => new Promise((resolve, reject) => {
    waiting.set(++last, { resolve, reject });
    socket.send(JSON.stringify({ id: last, method, params }));
  });
  return { send, close: () => socket.close() };
}

// The browser: { pid, downloads (the folder downloads land in),
// newDriver(viewport), close() }. Each driver is a tab in a user context of
// its own (its own storage and service workers, as a fresh profile).
export async function launchFirefox() {
  const profile = await mkdtemp(path.join(os.tmpdir(), 'carblast-firefox-'));
  const downloads = path.join(profile, 'downloads');
  const prefs = { ...PREFS, 'browser.download.dir': downloads };
  await writeFile(path.join(profile, 'user.js'),
    Object.entries(prefs).map(([k, v]) => `user_pref(${JSON.stringify(k)}, ${JSON.stringify(v)});\n`).join(''));
  const child = spawn(FIREFOX, ['--headless', '--no-remote', '--profile', profile, '--remote-debugging-port=0',
    'about:blank'], { stdio: ['ignore', 'ignore', 'pipe'] });
  const connection = await connect(await listening(child));
  const { send } = connection;
  await send('session.new', { capabilities: { alwaysMatch: { unhandledPromptBehavior: { default: 'ignore' } } } });
  return {
    pid: child.pid,
    downloads,
    newDriver: async (viewport) => {
      const { userContext } = await send('browser.createUserContext');
      const { context } = await send('browsingContext.create', { type: 'tab', userContext });
      return bidiDriver(send, context, userContext, viewport);
    },
    close: async () => {
      const ended = new Promise((resolve) => child.once('exit', resolve));
      await send('browser.close').catch(() => child.kill());
      connection.close();
      await ended;
      await rm(profile, { recursive: true, force: true });
    },
  };
}

// The value of a script result as BiDi serialises it: the page functions
// return JSON text (see call below), so a string is all that comes back.
const valueOf = (result) => {
  if (result.type === 'exception') {
    throw new Error(`in the page: ${result.exceptionDetails.text}`);
  }
  return result.result.value;
};

async function bidiDriver(send, context, userContext, viewport) {
  const setViewport = (size) => send('browsingContext.setViewport', { context, viewport: size });
  await setViewport(viewport);
  return {
    engine: 'firefox',
    goto: (url) => send('browsingContext.navigate', { context, url, wait: 'complete' }),
    // source: a function's text taking one argument, its JSON in arg.
    call: async (source, arg) => valueOf(await send('script.callFunction', {
      functionDeclaration: source,
      arguments: [{ type: 'string', value: JSON.stringify(arg ?? null) }],
      awaitPromise: true,
      target: { context },
    })),
    actions: (actions) => send('input.performActions', { context, actions }),
    release: () => send('input.releaseActions', { context }),
    setViewport,
    close: async () => {
      await send('browsingContext.close', { context });
      await send('browser.removeUserContext', { userContext });
    },
  };
}
