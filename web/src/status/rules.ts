// The status editor's rules: what may be saved, what is sent, and the words it shows.
import type { ControlMessage } from '../control-sender';
import { activityLabels, avatarKeys, avatarLabels, colorKeys, colorLabels, moodKeys, moodLabels, profileDurations } from '../relay/labels';
import type { AvatarKey, ColorKey, MoodKey, ProfileDuration } from '../relay/labels';
import { profileSet } from '../relay/builders';
import { NICKNAME_MAX } from '../relay/limits';
import { defaultProfile } from '../relay/record-rules';
import { cutToUnits } from '../relay/text-units';
import type { Profile } from '../relay/records';

/** A profile whose character is always named; the form edits one of these. */
export type StatusDraft = Profile & { avatar: AvatarKey };

export const DEFAULT_DURATION: ProfileDuration = 60;

export const durationLabels: Readonly<Record<ProfileDuration, string>> = {
  30: '30 分钟',
  60: '1 小时',
  120: '2 小时',
  480: '8 小时',
};

export const durationChoices = profileDurations.map((minutes) => ({ minutes, label: durationLabels[minutes] }));

export const avatarChoices = avatarKeys.map((key) => ({ key, ...avatarLabels[key] }));
export const colorChoices: ReadonlyArray<{ key: ColorKey; label: string }> = colorKeys.map((key) => ({
  key,
  label: colorLabels[key],
}));
export const moodChoices: ReadonlyArray<{ key: MoodKey; label: string }> = moodKeys.map((key) => ({
  key,
  label: moodLabels[key],
}));

/** The shared profile as the form starts from it: the default one until the relay has one. */
export function draftFrom(profile: Profile | null | undefined): StatusDraft {
  const base = profile ?? defaultProfile();
  return { ...base, avatar: base.avatar ?? 'cloud' };
}

/** The character's name in the closed preview. */
export function characterName(avatar: string | undefined): string {
  return avatar === 'cool-cat' ? avatarLabels['cool-cat'].name : avatarLabels.cloud.name;
}

/**
 * Cuts a typed nickname to the field's limit in UTF-16 code units, as the field's own
 * limit does for typing; a cut that would split a surrogate pair drops the whole character.
 */
export function clipNickname(text: string): string {
  return cutToUnits(text, NICKNAME_MAX);
}

/** The relay's rule: 1 to 16 UTF-16 code units once the white space at both ends is gone. */
export function nicknameSavable(nickname: string): boolean {
  const trimmed = nickname.trim();
  return trimmed.length >= 1 && trimmed.length <= NICKNAME_MAX;
}

/** What "保存角色与状态" sends: the draft without its times, the nickname as typed. */
export function statusMessage(draft: StatusDraft, duration: ProfileDuration): ControlMessage {
  return profileSet(draft, duration);
}

/** "小云朵 · 奶油云朵 · 平常 · 有空" */
export function closedSummary(draft: StatusDraft): string {
  return `${draft.nickname} · ${characterName(draft.avatar)} · ${moodLabels[draft.mood]} · ${activityLabels[draft.activity]}`;
}

/** "你在对方桌面上的样子 · 平常 / 有空" */
export function openSummary(draft: StatusDraft): string {
  return `你在对方桌面上的样子 · ${moodLabels[draft.mood]} / ${activityLabels[draft.activity]}`;
}

export function isDuration(value: number): value is ProfileDuration {
  return (profileDurations as readonly number[]).includes(value);
}
