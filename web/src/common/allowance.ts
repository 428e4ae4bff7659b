// A token bucket: `burst` turns at once, then `perSecond` turns a second.

export interface Allowance {
  /** Takes a turn and answers 0, or answers how many milliseconds until one is due (taking nothing). */
  take(now: number): number;
}

export function createAllowance(burst: number, perSecond: number, startedAt: number): Allowance {
  let left = burst;
  let countedAt = startedAt;
  return {
    take(now) {
      // A clock set back gives nothing, rather than a long wait.
      const elapsed = Math.max(0, now - countedAt);
      left = Math.min(burst, left + (elapsed * perSecond) / 1000);
      countedAt = now;
      if (left < 1) return Math.ceil(((1 - left) * 1000) / perSecond);
      left -= 1;
      return 0;
    },
  };
}
