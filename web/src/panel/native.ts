// The panel's own dealings with the window shell: native_info, the interaction and navigate
// events, and reporting its script errors. None of it happens in the browser preview.
import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import { uiClientError } from '../relay/builders';
import type { ClientErrorCode } from '../relay/labels';
import type { Unlisten } from '../shell';
import type { PanelDeps } from './deps';

export const DEFAULT_PROFILE = 'default';

export interface PanelNative {
  /** "default" until native_info names another profile. */
  profileName: string;
  /** Whether the pet window takes pointer input, as far as the panel knows. */
  interactive: boolean;
  setInteractive: (value: boolean) => void;
}

/** Brings the element with this id into view; a name without an element does nothing. */
export function scrollToSection(name: unknown, doc: Document = document): void {
  if (typeof name !== 'string' || name === '') return;
  doc.getElementById(name)?.scrollIntoView({ behavior: 'smooth', block: 'start' });
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export function usePanelNative(deps: PanelDeps): PanelNative {
  const [profileName, setProfileName] = useState(DEFAULT_PROFILE);
  const [interactive, setInteractive] = useState(false);
  // Set once an event or a click has given the flag a value newer than native_info's answer.
  const settled = useRef(false);

  useEffect(() => {
    if (!deps.insideShell) return undefined;
    let live = true;
    const offs: Unlisten[] = [];

    // A report that fails is dropped: reporting it would only fail again, without end.
    const report = (code: ClientErrorCode) => {
      try {
        deps.send(uiClientError(code)).catch(() => undefined);
      } catch {
        // the sender itself broke; nothing more to do
      }
    };
    const onError = () => report('CLIENT_ERROR');
    const onRejection = () => report('UNHANDLED_REJECTION');
    deps.errorTarget.addEventListener('error', onError);
    deps.errorTarget.addEventListener('unhandledrejection', onRejection);

    // Failures of these calls stay unhandled on purpose: they reach the report above.
    const follow = (event: string, handler: (payload: unknown) => void) =>
      void deps.listen(event, handler).then((off) => (live ? offs.push(off) : off()));

    void deps.invoke('native_info', {}).then((info) => {
      if (!live || !isObject(info)) return;
      if (typeof info.profile === 'string') setProfileName(info.profile);
      if (typeof info.interactive === 'boolean' && !settled.current) setInteractive(info.interactive);
    });
    follow('interaction', (payload) => {
      if (!live || typeof payload !== 'boolean') return;
      settled.current = true;
      setInteractive(payload);
    });
    follow('navigate', (payload) => {
      if (live) scrollToSection(payload);
    });

    return () => {
      live = false;
      for (const off of offs.splice(0)) off();
      deps.errorTarget.removeEventListener('error', onError);
      deps.errorTarget.removeEventListener('unhandledrejection', onRejection);
    };
  }, [deps]);

  // The same function on every render, so the footer that gets it can skip renders.
  const flip = useCallback((value: boolean) => {
    settled.current = true;
    setInteractive(value);
  }, []);
  return { profileName, interactive, setInteractive: flip };
}
