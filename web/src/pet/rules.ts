// What the pet shows, worked out from the snapshot at each render.
import type { LineAround } from '../bidi';
import { countdownText, daysUntil } from '../days/days';
import { activityLabels, moodLabels } from '../relay/labels';
import { isGesture, isLetter, isQuiet } from '../relay/record-rules';
import type { Action, Profile, StoredDay } from '../relay/records';
import type { Game } from '../relay/room-records';
import type { Snapshot } from '../relay/snapshot';
import { weatherWhisper } from '../weather/weather';
import { petTexts } from './texts';

// ---- Gesture queue ----

/** Gestures wait while any of these hold; one already playing is dropped. */
export function gesturesHeld(s: Snapshot): boolean {
  return !s.connected || s.dnd || !s.receive || isQuiet(s.profile);
}

/** Everything whose change makes the queue look again, as one comparable text. */
export function queueKey(s: Snapshot): string {
  return JSON.stringify([s.actions.map((a) => a.id), s.connected, s.dnd, s.receive, s.profile?.activity ?? null]);
}

/** The shown ids that are still among the actions: an id that has left is forgotten. */
export function keepShown(shown: ReadonlySet<string>, actions: readonly Action[]): Set<string> {
  const present = new Set(actions.map((a) => a.id));
  return new Set([...shown].filter((id) => present.has(id)));
}

/** The first gesture, in list order, that has not been shown and has not expired. */
export function nextGesture(actions: readonly Action[], shown: ReadonlySet<string>, now: number): Action | undefined {
  return actions.find((a) => isGesture(a.kind) && !shown.has(a.id) && a.expires > now);
}

// ---- Bubble and status tag ----

/** The received caption, else (without do-not-disturb) the partner's weather whisper. */
export function bubbleText(caption: string, s: Snapshot, now: number): string {
  if (caption) return caption;
  return s.dnd ? '' : weatherWhisper(s.peerPlace, now);
}

/** The partner's mood and activity, while no caption shows. */
export function statusTagText(caption: string, peer: Profile | undefined): string {
  if (caption || !peer) return '';
  return moodLabels[peer.mood] + petTexts.separator + activityLabels[peer.activity];
}

// ---- Badges ----

/** Letters whose id has not been read; without a read list every letter counts. */
export function unreadLetters(s: Snapshot): number {
  const reads = new Set(s.reads ?? []);
  return s.actions.filter((a) => isLetter(a.kind) && !reads.has(a.id)).length;
}

export function gameBadgeShown(s: Snapshot): boolean {
  const live = s.game?.phase === 'invited' || s.game?.phase === 'playing';
  return live && !s.dnd && !isQuiet(s.profile);
}

export function gameBadgeText(game: Pick<Game, 'phase' | 'isCreator'>): string {
  if (game.phase === 'playing') return petTexts.gamePlaying;
  return game.isCreator ? petTexts.gameWaiting : petTexts.gameInvited;
}

export function taskBadgeShown(s: Snapshot): boolean {
  const invited = s.room?.tasks.some((t) => !t.mine && t.phase === 'pending') ?? false;
  return invited && !s.dnd && s.receive && !isQuiet(s.profile);
}

/** The accepted, upcoming day (not "together") that comes first; ties keep list order. */
export function nearestDay(days: readonly StoredDay[] | undefined, today: string): StoredDay | undefined {
  const upcoming = (days ?? [])
    .filter((d) => d.accepted && d.kind !== 'together')
    .map((day) => ({ day, until: daysUntil(day, today) }))
    .filter((d) => d.until >= 0);
  // Array sort is stable, so equal counts keep their order.
  upcoming.sort((a, b) => a.until - b.until);
  return upcoming[0]?.day;
}

export function dayBadgeLine(day: StoredDay, today: string): LineAround {
  return [petTexts.dayGlyph, day.title, petTexts.separator + countdownText(day, today)];
}


// ---- Pointer ----

/** A press turns into a drag only once the pointer is farther than this from where it went down. */
export const DRAG_THRESHOLD_PX = 6;

export type ScreenPoint = { x: number; y: number };

export function beyondDragThreshold(from: ScreenPoint, to: ScreenPoint): boolean {
  return Math.hypot(to.x - from.x, to.y - from.y) > DRAG_THRESHOLD_PX;
}
