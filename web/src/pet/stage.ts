// What the pet performs: received gestures one at a time, and the short poke of a click.
import type { Clock, TimerHandle, Timers } from '../characters/timers';
import type { Action } from '../relay/records';
import type { Snapshot } from '../relay/snapshot';
import { receivedCaption } from './captions';
import { gesturesHeld, keepShown, nextGesture, queueKey } from './rules';

/** How long a received gesture holds the stage; the theatre's hug and pat end with it. */
export const GESTURE_MS = 5200;
/** How long a click's poke pose lasts. */
export const POKE_MS = 650;

export const IDLE = 'idle';

export interface StageDeps {
  timers: Timers;
  clock: Clock;
  /** Told once for each gesture as it starts. */
  reportShown: (id: string) => void;
  /** Called after every change of what the stage shows. */
  onChange: () => void;
}

export interface StageView {
  pose: string;
  caption: string;
  current: Action | null;
}

export class PetStage {
  private pose = IDLE;
  private caption = '';
  private current: Action | null = null;
  private shown = new Set<string>();
  private gestureTimer: TimerHandle | null = null;
  private pokeTimer: TimerHandle | null = null;
  private snapshot: Snapshot | null = null;
  // undefined until the first snapshot, so the start counts as a pair change.
  private pairId: string | null | undefined = undefined;
  private key: string | null = null;
  private disposed = false;

  constructor(private readonly deps: StageDeps) {}

  view(): StageView {
    return { pose: this.pose, caption: this.caption, current: this.current };
  }

  /** Takes a new snapshot: resets on a new pair, looks at the queue when its inputs changed. */
  update(snapshot: Snapshot): void {
    if (this.disposed) return;
    this.snapshot = snapshot;
    const pairId = snapshot.paired?.id ?? null;
    if (pairId !== this.pairId) {
      this.pairId = pairId;
      // A gesture that is playing keeps its slot until its own timer ends.
      this.shown.clear();
      this.pose = IDLE;
      this.caption = '';
      this.deps.onChange();
    }
    const key = queueKey(snapshot);
    if (key !== this.key) {
      this.key = key;
      this.evaluate();
    }
  }

  /** A click on the pet: the poke pose, back to idle after a moment even if a gesture began since. */
  poke(): void {
    if (this.disposed) return;
    const { timers } = this.deps;
    if (this.pokeTimer !== null) timers.clearTimeout(this.pokeTimer);
    this.pose = 'poke';
    this.pokeTimer = timers.setTimeout(() => {
      this.pokeTimer = null;
      this.pose = IDLE;
      this.deps.onChange();
    }, POKE_MS);
    this.deps.onChange();
  }

  dispose(): void {
    this.disposed = true;
    const { timers } = this.deps;
    if (this.gestureTimer !== null) timers.clearTimeout(this.gestureTimer);
    if (this.pokeTimer !== null) timers.clearTimeout(this.pokeTimer);
    this.gestureTimer = this.pokeTimer = null;
  }

  private evaluate(): void {
    const s = this.snapshot;
    if (!s) return;
    if (gesturesHeld(s)) {
      if (this.current) this.end();
      return;
    }
    this.shown = keepShown(this.shown, s.actions);
    if (this.current) return;
    const next = nextGesture(s.actions, this.shown, this.deps.clock());
    if (next) this.start(next);
  }

  private start(action: Action): void {
    this.current = action;
    // Entered at the start, so a gesture cut short is never played again.
    this.shown.add(action.id);
    this.pose = action.kind;
    this.caption = receivedCaption(action.kind);
    this.gestureTimer = this.deps.timers.setTimeout(() => {
      this.gestureTimer = null;
      this.end();
    }, GESTURE_MS);
    this.deps.reportShown(action.id);
    this.deps.onChange();
  }

  private end(): void {
    if (this.gestureTimer !== null) this.deps.timers.clearTimeout(this.gestureTimer);
    this.gestureTimer = null;
    this.current = null;
    this.pose = IDLE;
    this.caption = '';
    this.deps.onChange();
    // The current gesture is one of the queue's inputs: the next one may start now.
    this.evaluate();
  }
}
