import { beforeEach, describe, expect, it, vi } from 'vitest';

// A fresh copy of the module each time: the test set-up has loaded the checks in the shared one.
async function freshChecks() {
  vi.resetModules();
  return import('./record-checks');
}

describe('the record checks that load after the start', () => {
  let checks: Awaited<ReturnType<typeof freshChecks>>;
  beforeEach(async () => {
    checks = await freshChecks();
  });

  it('load once, however often they are asked for', async () => {
    const first = checks.loadRecordChecks();
    expect(checks.loadRecordChecks()).toBe(first);
    expect(await first).toBe(await checks.loadRecordChecks());
  });

  it("are the records' own checks", async () => {
    const loaded = await checks.loadRecordChecks();
    const records = await import('../relay/records');
    expect(loaded.checkDay).toBe(records.checkDay);
    expect(loaded.checkDrawing).toBe(records.checkDrawing);
  });
});
