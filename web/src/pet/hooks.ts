// The pet page's live inputs: the snapshot, the window's interaction and opacity, the minute tick, the stage.
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { TimerHandle } from '../characters/timers';
import { controlFailureText } from '../relay/errors';
import { keepUnchanged } from '../common/keep-unchanged';
import { uiShown } from '../relay/builders';
import { initialSnapshot } from '../relay/snapshot';
import type { Snapshot } from '../relay/snapshot';
import { subscribeSnapshot } from '../relay/subscription';
import { answerOf, failureMessage } from '../shell';
import type { Unlisten } from '../shell';
import { fireAndForget } from './native';
import type { PetNative } from './native';
import { PetStage } from './stage';

/** Re-renders every minute, so the day countdown and the weather's age stay current. */
export const MINUTE_TICK_MS = 60_000;
/** Until `native_info` or an `opacity` event says otherwise. */
export const DEFAULT_OPACITY = 1;

export const INTERACTION_EVENT = 'interaction';
export const OPACITY_EVENT = 'opacity';

export function usePetSnapshot(native: PetNative): Snapshot {
  const [snapshot, setSnapshot] = useState<Snapshot>(() => initialSnapshot(null));
  useEffect(() => {
    // Parts that did not change stay the same objects, so the views that read only those skip.
    const hold = (next: Snapshot) => setSnapshot((previous) => keepUnchanged(previous, next));
    const subscription = subscribeSnapshot(hold, {
      insideShell: native.insideShell,
      listen: native.listen,
      invoke: native.invoke,
    });
    hold(subscription.current());
    // A failed listen or get_snapshot leaves the initial snapshot; nothing to report from the pet.
    subscription.ready.catch(() => undefined);
    return () => subscription.unsubscribe();
  }, []);
  return snapshot;
}

export interface WindowState {
  interactive: boolean;
  opacity: number;
}

type NativeInfo = { interactive?: unknown; opacity?: unknown };

/** `native_info` once, then every `interaction` and `opacity` event. */
export function useWindowState(native: PetNative): WindowState {
  const [interactive, setInteractive] = useState(false);
  const [opacity, setOpacity] = useState(DEFAULT_OPACITY);
  useEffect(() => {
    if (!native.insideShell) return undefined;
    let live = true;
    // An event is newer than the answer to a question asked before it arrived.
    let interactionSeen = false;
    let opacitySeen = false;
    const offs: Unlisten[] = [];

    fireAndForget(native, async () => {
      const info = ((await native.invoke('native_info', {})) ?? {}) as NativeInfo;
      if (!live) return;
      if (!interactionSeen && typeof info.interactive === 'boolean') setInteractive(info.interactive);
      if (!opacitySeen) setOpacity(typeof info.opacity === 'number' ? info.opacity : DEFAULT_OPACITY);
    });

    const follow = (event: string, take: (payload: unknown) => void) =>
      fireAndForget(native, async () => {
        const off = await native.listen(event, (payload) => {
          if (live) take(payload);
        });
        if (live) offs.push(off);
        else off();
      });
    follow(OPACITY_EVENT, (payload) => {
      if (typeof payload !== 'number') return;
      opacitySeen = true;
      setOpacity(payload);
    });
    follow(INTERACTION_EVENT, (payload) => {
      if (typeof payload !== 'boolean') return;
      interactionSeen = true;
      setInteractive(payload);
    });

    return () => {
      live = false;
      offs.forEach((off) => off());
    };
  }, []);
  return { interactive, opacity };
}

export function useMinuteTick(native: PetNative): number {
  const [tick, setTick] = useState(0);
  useEffect(() => {
    const handle = native.timers.setInterval(() => setTick((t) => t + 1), MINUTE_TICK_MS);
    return () => native.timers.clearInterval(handle);
  }, []);
  return tick;
}

/** The stage follows the snapshot; each gesture it starts is reported to the manager as shown. */
export function usePetStage(snapshot: Snapshot, native: PetNative): PetStage {
  const [, redraw] = useState(0);
  const stage = useRef<PetStage | null>(null);
  if (stage.current === null) {
    stage.current = new PetStage({
      timers: native.timers,
      clock: native.clock,
      reportShown: (id) => fireAndForget(native, () => native.sendControl(uiShown(id))),
      onChange: () => redraw((n) => n + 1),
    });
  }
  useLayoutEffect(() => stage.current!.update(snapshot), [snapshot]);
  useEffect(() => () => stage.current!.dispose(), []);
  return stage.current;
}

/** How long the bubble shows the error text of a failed command. */
export const COMMAND_FAILURE_MS = 5_000;

/**
 * Native commands of the user's own actions (the exit button, the menu, the badges): a failure,
 * such as settings that could not be written, shows in the bubble for a while instead of
 * vanishing. Nothing is called in the browser preview.
 */
export function useCommandRunner(native: PetNative): { failure: string; run: (cmd: string, args?: Record<string, unknown>) => void } {
  const [failure, setFailure] = useState('');
  const timer = useRef<TimerHandle | null>(null);
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
      if (timer.current !== null) native.timers.clearTimeout(timer.current);
    };
  }, [native]);

  const show = (f: unknown) => {
    if (!live.current) return;
    if (timer.current !== null) native.timers.clearTimeout(timer.current);
    setFailure(controlFailureText(failureMessage(f)));
    timer.current = native.timers.setTimeout(() => {
      timer.current = null;
      setFailure('');
    }, COMMAND_FAILURE_MS);
  };
  const run = (cmd: string, args: Record<string, unknown> = {}) => {
    if (!native.insideShell) return;
    answerOf(() => native.invoke(cmd, args)).catch(show);
  };
  return { failure, run };
}
