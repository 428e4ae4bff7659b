// The cloud figure's rules: which parts it draws for a pose and a profile, in paint order.
import type { CharacterOwner } from './inputs';

export type CloudPart =
  | 'shadow'
  | 'feet'
  | 'arm-left'
  | 'arm-right'
  | 'cloud'
  | 'shine'
  | 'face'
  | 'eyes'
  | 'brows'
  | 'mouth'
  | 'cheeks'
  | 'strap'
  | 'satchel'
  | 'flap'
  | 'heart'
  | 'cup'
  | 'bowl'
  | 'pillow'
  | 'nightcap'
  | 'pat-hand'
  | 'laptop'
  | 'sleep-z'
  | 'sparkles';

export type EyesVariant = 'closed' | 'happy' | 'open';
export type MouthVariant = 'sad' | 'small' | 'smile';

export type CloudLook = {
  mood: string;
  activity: string;
  accent: string;
  sleepy: boolean;
  eyesClosed: boolean;
  heartShown: boolean;
  eyes: EyesVariant;
  mouth: MouthVariant;
  /** Hugs raise both arms 12 units; a still offset, not an animation. */
  armsRaised: boolean;
  /** Idle and sad: the body sits 5 units lower under whatever animation runs. */
  lowered: boolean;
  /** Every part drawn, in paint order. */
  parts: CloudPart[];
};

export const ARM_RAISE = 12;
export const SAD_LOWERING = 5;

const accents: Readonly<Record<string, string>> = { sage: '#92ad96', lavender: '#aaa0c7' };
const PEACH_ACCENT = '#e7a296';

export function accentColor(color: string | undefined): string {
  return color !== undefined && Object.prototype.hasOwnProperty.call(accents, color) ? accents[color] : PEACH_ACCENT;
}

export function cloudLook(pose: string, owner?: CharacterOwner | null): CloudLook {
  const mood = owner?.mood ?? 'normal';
  const activity = owner?.activity ?? 'free';
  const sleepy = pose === 'night' || activity === 'rest';
  const eyesClosed = mood === 'tired' || sleepy;
  const heartShown = pose === 'hug' || pose === 'hug_back' || pose === 'miss' || (pose === 'idle' && mood === 'miss');
  const sad = mood === 'sad';
  const eyes: EyesVariant = eyesClosed ? 'closed' : mood === 'happy' || pose === 'pat' ? 'happy' : 'open';
  const mouth: MouthVariant = sad ? 'sad' : eyesClosed ? 'small' : 'smile';

  const parts: CloudPart[] = ['shadow', 'feet', 'arm-left', 'arm-right', 'cloud', 'shine', 'face', 'eyes'];
  if (sad) parts.push('brows');
  parts.push('mouth', 'cheeks', 'strap', 'satchel', 'flap');
  if (heartShown) parts.push('heart');
  if (pose === 'water') parts.push('cup');
  if (pose === 'meal') parts.push('bowl');
  if (pose === 'rest' || sleepy) parts.push('pillow');
  if (sleepy) parts.push('nightcap');
  if (pose === 'pat') parts.push('pat-hand');
  if ((activity === 'meeting' || activity === 'focus') && pose === 'idle') parts.push('laptop');
  if (sleepy) parts.push('sleep-z');
  if (pose === 'miss') parts.push('sparkles');

  return {
    mood,
    activity,
    accent: accentColor(owner?.color),
    sleepy,
    eyesClosed,
    heartShown,
    eyes,
    mouth,
    armsRaised: pose === 'hug' || pose === 'hug_back',
    lowered: pose === 'idle' && sad,
    parts,
  };
}
