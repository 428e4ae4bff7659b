// The pet theatre: stages a character in a pose; hugs and pats become three timed phases.
import { useEffect, useRef, useState } from 'preact/hooks';
import { Character } from './Character';
import type { CharacterOwner } from './inputs';
import { pageTimers, type Timers } from './timers';
import './scenes.css';

/** Phase changes, in ms from the pose change: phase 1, 2 and 3. */
export const PHASE_TIMES = [600, 3600, 5200] as const;
export const FINAL_PHASE = 3;

const captions: Readonly<Record<string, readonly [string, string, string]>> = {
  pat: ['手伸过来啦', '轻轻摸摸，辛苦了', '再蹭一下你的手'],
  hug: ['先张开双手', '抱紧一点，再紧一点', '再抱一小会儿'],
  hug_back: ['先张开双手', '抱紧一点，再紧一点', '再抱一小会儿'],
};

export function isStaged(pose: string): boolean {
  return pose === 'hug' || pose === 'hug_back' || pose === 'pat';
}

/** What the theatre shows for a pose in a phase. */
export function theatreFrame(pose: string, phase: number): { drawnPose: string; caption: string | null; hearts: boolean } {
  if (!isStaged(pose)) return { drawnPose: pose, caption: null, hearts: false };
  const running = phase < FINAL_PHASE;
  return {
    drawnPose: phase === 1 ? pose : 'idle',
    caption: running ? captions[pose][phase] : null,
    hearts: running && pose !== 'pat',
  };
}

export type PetTheatreProps = {
  pose?: string;
  profile?: CharacterOwner | null;
  large?: boolean;
  timers?: Timers;
};

export function PetTheatre({ pose = 'idle', profile, large = false, timers = pageTimers }: PetTheatreProps) {
  // The phase belongs to the pose it was reached in; a new pose reads as phase 0 at once.
  const [state, setState] = useState({ pose, phase: 0 });
  const phase = state.pose === pose ? state.phase : 0;
  // Only a new pose restarts the performance, not a new timers object.
  const timersRef = useRef(timers);
  timersRef.current = timers;

  useEffect(() => {
    const t = timersRef.current;
    setState({ pose, phase: 0 });
    if (!isStaged(pose)) return undefined;
    const handles = PHASE_TIMES.map((ms, i) =>
      t.setTimeout(() => setState((s) => (s.pose === pose ? { pose, phase: i + 1 } : s)), ms),
    );
    return () => handles.forEach((h) => t.clearTimeout(h));
  }, [pose]);

  const frame = theatreFrame(pose, phase);
  const classes = ['pet-theatre', `theatre-${pose}`, `phase-${phase}`, large ? 'large' : ''].filter(Boolean).join(' ');
  return (
    <div class={classes}>
      <Character pose={frame.drawnPose} large={large} profile={profile} />
      {frame.caption !== null && <div class="theatre-caption">{frame.caption}</div>}
      {frame.hearts && (
        <div class="hug-hearts" aria-hidden="true">
          <span>♡</span>
          <span>♥</span>
          <span>♡</span>
        </div>
      )}
    </div>
  );
}
