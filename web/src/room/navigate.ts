// The room panel's answer to `navigate`: pick the tab that holds the section, open the
// letters fold for the inbox, and a frame later, once the tab is drawn, bring the section
// into view.
import { useEffect, useRef } from 'preact/hooks';
import type { PanelDeps } from '../panel/deps';
import type { Unlisten } from '../shell';
import { tabForSection } from './rules';
import type { UpdateView } from './view-state';

/** Scrolls to the element with this id; one inside a closed fold stays where it is. */
export function scrollToRoomSection(name: string, doc: Document = document): void {
  const target = doc.getElementById(name);
  if (!target || target.closest('details:not([open])')) return;
  target.scrollIntoView({ behavior: 'instant', block: 'start' });
}

export function navigatePatch(name: string): Parameters<UpdateView>[0] {
  return name === 'inbox' ? { tab: tabForSection(name), lettersOpen: true } : { tab: tabForSection(name) };
}

export function useRoomNavigate(deps: PanelDeps, update: UpdateView): void {
  const latest = useRef(update);
  latest.current = update;

  useEffect(() => {
    if (!deps.insideShell) return undefined;
    let live = true;
    let off: Unlisten | null = null;
    let frame: number | null = null;
    const onNavigate = (payload: unknown) => {
      if (!live || typeof payload !== 'string') return;
      latest.current(navigatePatch(payload));
      if (frame !== null) cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => {
        frame = null;
        if (live) scrollToRoomSection(payload);
      });
    };
    // A failing listen stays unhandled: the panel reports it as an unhandled rejection.
    void deps.listen('navigate', onNavigate).then((unlisten) => (live ? (off = unlisten) : unlisten()));
    return () => {
      live = false;
      off?.();
      if (frame !== null) cancelAnimationFrame(frame);
    };
  }, [deps]);
}
