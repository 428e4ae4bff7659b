// The record checks the forms run (a day's fields, a drawing). They need the schema library,
// the largest part of the page's code, and no form is used before the panel has painted, so
// they load after it; a form shown before they are in waits for them.
import { useEffect, useState } from 'preact/hooks';
import type { checkDay, checkDrawing } from '../relay/records';

export interface RecordChecks {
  checkDay: typeof checkDay;
  checkDrawing: typeof checkDrawing;
}

let loaded: RecordChecks | null = null;
let loading: Promise<RecordChecks> | null = null;

/** Loads the checks once; later calls share the first load. */
export function loadRecordChecks(): Promise<RecordChecks> {
  loading ??= import('../relay/records').then((records) => (loaded = records));
  return loading;
}

/** The checks once they are in; null until then, and the caller renders again when they arrive. */
export function useRecordChecks(): RecordChecks | null {
  const [checks, setChecks] = useState(loaded);
  useEffect(() => {
    if (checks) return;
    let live = true;
    void loadRecordChecks().then((c) => live && setChecks(c));
    return () => {
      live = false;
    };
  }, []);
  return checks;
}

/** How long after the panel's start the checks load unasked: well after the first paint and the other pages' start. */
export const RECORD_CHECKS_WARM_MS = 2_000;
