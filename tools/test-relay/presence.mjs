// Presence: do-not-disturb, receiving, and the shared mood and activity that
// end by themselves when their time is up.
import { activities, bool, moods, oneOf, optional, refuse, sentProfile } from './checks.mjs';

/** Quiet while the activity is "meeting" or "rest": the partner's gestures wait. */
export const isQuiet = (profile) => profile.activity === 'meeting' || profile.activity === 'rest';

export function defaultProfile(n) {
  return { avatar: 'cloud', nickname: `用户${n}`, color: 'peach', mood: 'normal', activity: 'free', expires: 0, updated: 0 };
}

/** Ends a shared mood and activity whose time is up. */
export function settle(u, now) {
  if (u.profile.expires > 0 && u.profile.expires <= now) u.profile = { ...u.profile, mood: 'normal', activity: 'free', expires: 0 };
  return u;
}

/** The presence operations; `ctx` gives the clock, the timers and the pushes. */
export function presenceOps(ctx) {
  function setProfile(u, profile, minutes) {
    const at = ctx.now();
    u.profile = { ...u.profile, ...profile, expires: at + minutes * 60_000, updated: at };
    ctx.later(minutes * 60_000 + 1, () => ctx.pushState(settle(u, ctx.now())));
  }
  /** Sets one of the user's own switches and tells both partners. */
  const setSwitch = (key) => ({
    unpaired: true,
    fields: { value: bool },
    run(u, m) {
      u[key] = m.value;
      return { after: () => ctx.pushState(u) };
    },
  });
  return {
    'dnd.set': setSwitch('dnd'),
    'receive.set': setSwitch('receive'),
    'profile.set': {
      unpaired: true,
      fields: { profile: sentProfile, duration: oneOf([30, 60, 120, 480]) },
      run(u, m) {
        setProfile(u, m.profile, m.duration);
        return { after: () => ctx.pushState(u) };
      },
    },
    'profile.quick': {
      unpaired: true,
      fields: { mood: optional(oneOf(moods)), activity: optional(oneOf(activities)) },
      run(u, m) {
        if (m.mood === undefined && m.activity === undefined) refuse('INVALID');
        setProfile(u, m, 60);
        return { after: () => ctx.pushState(u) };
      },
    },
  };
}
