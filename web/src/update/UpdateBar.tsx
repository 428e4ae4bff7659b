// The update bar above the companion panel: the program's version, the controller's phase and its
// buttons, the download's progress, and the automatic-update switch with the release notes.
import { useEffect, useState } from 'preact/hooks';
import * as shell from '../shell';
import { createUpdateController } from './controller';
import type { UpdateController } from './controller';
import { DOWNLOAD_PAGE } from './destination';
import { shellUpdatePlatform } from './platform';
import type { UpdatePlatform } from './platform';
import { downloadedLine, hasUpdate, statusText, updateTexts } from './state';
import type { UpdateState } from './state';
import { pageStorage, readAutoSwitch, writeAutoSwitch } from './storage';
import type { StorageSource } from './storage';
import './update.css';

export const FIRST_CHECK_DELAY_MS = 2_500;
export const CHECK_INTERVAL_MS = 6 * 60 * 60 * 1000;

export interface UpdateTimers {
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(id: unknown): void;
  setInterval(run: () => void, ms: number): unknown;
  clearInterval(id: unknown): void;
}

// Looked up at each call, so that fake timers installed later are the ones used.
export const pageTimers: UpdateTimers = {
  setTimeout: (run, ms) => globalThis.setTimeout(run, ms),
  clearTimeout: (id) => globalThis.clearTimeout(id as ReturnType<typeof setTimeout>),
  setInterval: (run, ms) => globalThis.setInterval(run, ms),
  clearInterval: (id) => globalThis.clearInterval(id as ReturnType<typeof setInterval>),
};

export interface UpdateBarDeps {
  /** False in the browser preview: then the bar renders nothing and starts nothing. */
  insideShell: boolean;
  platform: () => UpdatePlatform;
  appVersion: () => Promise<string>;
  storage: StorageSource;
  timers: UpdateTimers;
}

export function defaultUpdateBarDeps(): UpdateBarDeps {
  return {
    insideShell: shell.insideShell,
    platform: () => shellUpdatePlatform(),
    appVersion: shell.appVersion,
    storage: pageStorage,
    timers: pageTimers,
  };
}

export function UpdateBar({ deps = defaultUpdateBarDeps() }: { deps?: UpdateBarDeps }) {
  const [setup] = useState(() => {
    const controller = createUpdateController(deps.platform());
    controller.auto = readAutoSwitch(deps.storage);
    return { controller, deps };
  });
  const { controller } = setup;
  const [state, setState] = useState<UpdateState>(controller.state);
  const [auto, setAuto] = useState(controller.auto);
  const [version, setVersion] = useState('');

  useEffect(() => {
    const { insideShell, timers, storage, appVersion } = setup.deps;
    writeAutoSwitch(controller.auto, storage);
    if (!insideShell) return undefined;
    let live = true;
    const off = controller.subscribe((next) => {
      if (live) setState(next);
    });
    appVersion().then(
      (text) => {
        if (live && typeof text === 'string') setVersion(text);
      },
      () => undefined, // "版本 …" stays
    );
    const tick = () => {
      if (controller.auto) void controller.check();
    };
    const first = timers.setTimeout(tick, FIRST_CHECK_DELAY_MS);
    const every = timers.setInterval(tick, CHECK_INTERVAL_MS);
    return () => {
      live = false;
      off();
      timers.clearTimeout(first);
      timers.clearInterval(every);
    };
  }, [setup, controller]);

  if (!setup.deps.insideShell) return null;

  const flip = (on: boolean) => {
    controller.auto = on;
    setAuto(on);
    writeAutoSwitch(on, setup.deps.storage);
    if (on) void controller.check();
  };

  return <UpdateBarView state={state} version={version} auto={auto} controller={controller} onAuto={flip} />;
}

interface ViewProps {
  state: UpdateState;
  version: string;
  auto: boolean;
  controller: Pick<UpdateController, 'check' | 'download' | 'install' | 'channel'>;
  onAuto: (on: boolean) => void;
}

function UpdateBarView({ state, version, auto, controller, onAuto }: ViewProps) {
  const { phase } = state;
  const showCheck = controller.channel && (phase === 'idle' || phase === 'checking' || phase === 'latest' || phase === 'error');
  const determinate = state.total !== null && state.total > 0;
  return (
    <aside class={hasUpdate(phase) ? 'app-updater has-update' : 'app-updater'} aria-label={updateTexts.label}>
      <div class="update-summary">
        <span>
          {updateTexts.versionPrefix}
          {version === '' ? updateTexts.versionUnknown : version}
        </span>
        <strong role="status" aria-live="polite">
          {statusText(state)}
        </strong>
        {showCheck && (
          <button type="button" disabled={phase === 'checking'} onClick={() => void controller.check()}>
            {updateTexts.check}
          </button>
        )}
        {phase === 'available' && (
          <button type="button" onClick={() => void controller.download()}>
            {updateTexts.download}
          </button>
        )}
        {phase === 'ready' && (
          <button type="button" class="primary" onClick={() => void controller.install()}>
            {updateTexts.install}
          </button>
        )}
      </div>
      {phase === 'downloading' && (
        <>
          <progress
            aria-label={updateTexts.progressLabel}
            max={determinate ? state.total! : undefined}
            value={determinate ? state.downloaded : undefined}
          />
          <p class="update-progress-line">{downloadedLine(state)}</p>
        </>
      )}
      {phase === 'ready' && <p>{updateTexts.ready}</p>}
      {state.error !== null && (
        <p class="update-error" role="alert">
          {state.error}
        </p>
      )}
      <details>
        <summary>
          {updateTexts.settings}
          {state.notes !== null ? updateTexts.settingsWithNotes : ''}
        </summary>
        {/* Without a channel nothing is ever checked: the switch says so, the stored choice stays. */}
        <label class="update-auto">
          <input
            type="checkbox"
            checked={auto && controller.channel}
            disabled={!controller.channel}
            onChange={(e) => onAuto((e.currentTarget as HTMLInputElement).checked)}
          />{' '}
          {updateTexts.autoSwitch}
        </label>
        <p>{controller.channel ? updateTexts.autoHint : updateTexts.noChannel}</p>
        {state.notes !== null && <p class="update-notes">{state.notes}</p>}
        <a href={DOWNLOAD_PAGE} target="_blank" rel="noreferrer">
          {updateTexts.site}
        </a>
      </details>
    </aside>
  );
}
