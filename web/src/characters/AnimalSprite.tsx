// The shared pet drawn from its sheet: one cell, animated by a 120 ms clock, with its decoration.
import { useEffect, useRef, useState } from 'preact/hooks';
import { loadAhead, petStripUrls } from '../assets/sheets';
import type { SpritePet } from './inputs';
import { usePageVisible, useReducedMotion } from './page-state';
import { PET_SHEET_SIZE, carePlayback, petCell, poseInfo, spriteFrame } from './pet-sprites';
import { pageClock, pageTimers, type Clock, type Timers } from './timers';
import './animals.css';

export const SPRITE_TICK_MS = 120;
const BOX = 256;
const DECORATION_DROP = 18;

export type AnimalSpriteProps = {
  pet: SpritePet;
  /** Replaces the care playback's pose; a given pose runs on the wall clock. */
  pose?: string;
  animate?: boolean;
  quiet?: boolean;
  clock?: Clock;
  timers?: Timers;
};

export function AnimalSprite({ pet, pose, animate = true, quiet = false, clock = pageClock, timers = pageTimers }: AnimalSpriteProps) {
  const reduced = useReducedMotion();
  const visible = usePageVisible();
  const animating = animate && !reduced && !quiet;
  const [now, setNow] = useState(clock);
  const [failure, setFailure] = useState<string | null>(null);

  const drive = useRef({ clock, timers });
  drive.current = { clock, timers };

  // Restarted whenever animate, reduced motion, quiet or the page's visibility changes.
  useEffect(() => {
    const { clock, timers } = drive.current;
    setNow(clock());
    if (!animating || !visible) return undefined;
    const handle = timers.setInterval(() => setNow(drive.current.clock()), SPRITE_TICK_MS);
    return () => timers.clearInterval(handle);
  }, [animating, visible, animate, reduced, quiet]);

  const strips = pet.kind === 'cat' ? petStripUrls.cat : petStripUrls.dog;
  // A new kind tries its sheet again, and has its other poses' strips ready for a care.
  useEffect(() => {
    setFailure(null);
    loadAhead(Object.values(strips));
  }, [pet.kind]);
  const failed = failure === pet.kind;

  const playback = carePlayback(pet.last, now, quiet);
  const shownPose = pose ?? playback.pose;
  const frame = spriteFrame(shownPose, pose !== undefined ? now : playback.playTime, animating);
  const cell = petCell(pet.kind, shownPose, frame);
  const info = poseInfo(shownPose);
  const label = info.pose === shownPose ? info.label : shownPose;

  return (
    <span class="animal-sprite" role="img" aria-label={`${pet.name} · ${label}`} data-pose={shownPose} data-frame={frame}>
      {failed ? (
        <span class="muted">宠物图片暂未加载</span>
      ) : (
        <svg viewBox={`0 0 ${BOX} ${BOX}`} aria-hidden="true">
          <svg
            x={(BOX - cell.width) / 2}
            y={BOX - cell.height}
            width={cell.width}
            height={cell.height}
            viewBox={`${cell.x} ${cell.y} ${cell.width} ${cell.height}`}
            overflow="hidden"
          >
            {/* The pose's strip is the sheet's row, laid where the row lies on the sheet. */}
            <image
              href={strips[info.pose]}
              y={cell.y}
              width={PET_SHEET_SIZE}
              height={cell.height}
              onError={() => setFailure(pet.kind)}
            />
          </svg>
          {shownPose !== 'sleep' && <Decoration decoration={pet.decoration} pose={shownPose} />}
        </svg>
      )}
    </span>
  );
}

function Decoration({ decoration, pose }: { decoration?: string; pose: string }) {
  const classes = `animal-accessory accessory-${pose}`;
  const transform = `translate(0 ${DECORATION_DROP})`;
  if (decoration === 'collar') {
    return (
      <g class={classes} data-decoration="collar" transform={transform}>
        <path d="M104 179Q129 190 151 177" fill="none" stroke="#91aa91" stroke-width={7} />
        <circle cx={130} cy={187} r={5} fill="#d9ba70" />
      </g>
    );
  }
  if (decoration === 'scarf') {
    return (
      <g class={classes} data-decoration="scarf" transform={transform}>
        <path
          d="M104 176Q129 188 153 175L151 187L135 191L144 214L132 217L123 190L106 186Z"
          fill="#cf9398"
          stroke="#ac7780"
          stroke-width={1}
          stroke-linejoin="round"
        />
      </g>
    );
  }
  return null;
}
