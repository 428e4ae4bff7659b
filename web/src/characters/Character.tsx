// The character renderer: one profile's character in one pose, as the cloud figure or the
// cool-cat sprite. No state, no timers; all motion lives in characters.css and idle-motion.ts.
import type { JSX } from 'preact';
import { useEffect } from 'preact/hooks';
import { coolCatFrameUrls, loadAhead } from '../assets/sheets';
import { ARM_RAISE, SAD_LOWERING, cloudLook, type CloudLook } from './cloud';
import { coolCatCell, coolCatFrame } from './cool-cat';
import { installIdleMotions } from './idle-motion';
import type { CharacterOwner } from './inputs';
import './characters.css';

installIdleMotions();

export type CharacterProps = {
  pose?: string;
  large?: boolean;
  profile?: CharacterOwner | null;
};

const CLOUD_LABEL = '原创云朵小分身 · ';
const COOL_CAT_LABEL = 'B 高冷猫系小分身 · ';

const INK = '#705b50';
const OUTLINE = '#826d60';

export function Character({ pose = 'idle', large = false, profile }: CharacterProps): JSX.Element {
  return profile?.avatar === 'cool-cat' ? (
    <CoolCat pose={pose} large={large} profile={profile} />
  ) : (
    <CloudFigure pose={pose} large={large} profile={profile} />
  );
}

function CoolCat({ pose, large, profile }: { pose: string; large: boolean; profile: CharacterOwner }) {
  const frame = coolCatFrame(pose, profile);
  const cell = coolCatCell(frame);
  const classes = ['pet-art', 'cool-cat', large ? 'large' : '', `cat-${pose}`].filter(Boolean).join(' ');
  // Every frame is a file of its own; the next pose must not wait for one.
  useEffect(() => loadAhead(coolCatFrameUrls), []);
  return (
    <div class={classes} role="img" aria-label={COOL_CAT_LABEL + pose} data-frame={frame}>
      {/* The frame's own image lies where its cell lies on the sheet, so it is drawn through the same view box. */}
      <svg
        class="cat-sprite"
        viewBox={`${cell.x} ${cell.y} ${cell.width} ${cell.height}`}
        preserveAspectRatio="xMidYMid meet"
        aria-hidden="true"
      >
        <image href={coolCatFrameUrls[frame]} x={cell.x} y={cell.y} width={cell.width} height={cell.height} />
      </svg>
    </div>
  );
}

function CloudFigure({ pose, large, profile }: { pose: string; large: boolean; profile?: CharacterOwner | null }) {
  const look = cloudLook(pose, profile);
  const has = new Set(look.parts);
  const classes = ['pet-art', pose, `mood-${look.mood}`, `activity-${look.activity}`, large ? 'large' : '']
    .filter(Boolean)
    .join(' ');
  const arm = look.armsRaised ? `translate(0 ${-ARM_RAISE})` : undefined;
  return (
    <svg class={classes} viewBox="0 0 200 200" role="img" aria-label={CLOUD_LABEL + pose}>
      <ellipse data-part="shadow" class="shadow" cx={100} cy={180} rx={49} ry={6} fill="#987d6a" opacity={0.12} />
      {/* The lowering sits on its own group so the body's animated transform cannot undo it. */}
      <g class="body-shift" transform={look.lowered ? `translate(0 ${SAD_LOWERING})` : undefined}>
        <g class="body">
          <path
            data-part="feet"
            class="feet"
            d="M65 147Q49 161 65 175Q83 175 85 157ZM117 156Q118 175 140 173Q153 160 136 146Z"
            fill="#f0dfcd"
            stroke={OUTLINE}
            stroke-width={2.4}
            stroke-linejoin="round"
          />
          <path
            data-part="arm-left"
            class="arm left"
            transform={arm}
            d="M53 111C40 104 27 105 26 113C25 122 42 128 58 127Z"
            fill="#fff4e4"
            stroke={OUTLINE}
            stroke-width={2.4}
            stroke-linejoin="round"
          />
          <path
            data-part="arm-right"
            class="arm right"
            transform={arm}
            d="M147 111C160 104 173 105 174 113C175 122 158 128 142 127Z"
            fill="#fff4e4"
            stroke={OUTLINE}
            stroke-width={2.4}
            stroke-linejoin="round"
          />
          <path
            data-part="cloud"
            class="cloud"
            d="M48 105C30 96 36 52 67 50C74 22 118 18 126 47C160 42 172 92 153 105L155 133C155 158 130 168 100 168C70 168 45 158 45 133Z"
            fill="#fff4e4"
            stroke={OUTLINE}
            stroke-width={2.4}
            stroke-linejoin="round"
          />
          <path
            data-part="shine"
            class="shine"
            d="M57 75Q57 65 63 59M78 49Q86 40 96 36"
            fill="none"
            stroke="#fffdf5"
            stroke-width={5}
            stroke-linecap="round"
            opacity={0.85}
          />
          <g data-part="face" class="face">
            <Eyes look={look} />
            {has.has('brows') && (
              <path
                data-part="brows"
                class="brows"
                d="M76 94L85 97M115 97L124 94"
                stroke={INK}
                stroke-width={2}
                stroke-linecap="round"
              />
            )}
            <path
              data-part="mouth"
              data-variant={look.mouth}
              class="mouth"
              d={mouths[look.mouth]}
              fill="none"
              stroke={INK}
              stroke-width={2.4}
              stroke-linecap="round"
            />
            <g data-part="cheeks" class="cheeks" fill="#edb0a1" opacity={0.55}>
              <ellipse cx={65} cy={118} rx={9} ry={5} />
              <ellipse cx={135} cy={118} rx={9} ry={5} />
            </g>
          </g>
          <line data-part="strap" class="strap" x1={70} y1={146} x2={135} y2={121} stroke={look.accent} stroke-width={4} />
          <rect data-part="satchel" class="satchel" x={122} y={134} width={24} height={23} rx={6} fill={look.accent} />
          <line data-part="flap" class="flap" x1={128} y1={140} x2={140} y2={140} stroke="#fff9ee" stroke-width={2} />
          {has.has('heart') && (
            <path
              data-part="heart"
              class="heart"
              d="M100 137C94 126 75 127 76 142C77 152 92 158 100 163C108 158 123 152 124 142C125 127 106 126 100 137Z"
              fill="#dc8c88"
            />
          )}
          {has.has('cup') && (
            <g data-part="cup" class="cup">
              <path d="M87 132L115 132L112 159L90 159Z" fill="#bdd5d4" stroke="#6f9294" stroke-width={2} stroke-linejoin="round" />
              <path d="M115 137C124 137 124 149 114 149" fill="none" stroke="#6f9294" stroke-width={3} />
              <path
                class="steam"
                d="M96 125Q92 119 96 113M106 125Q102 119 106 113"
                fill="none"
                stroke="#c5a98c"
                stroke-width={2}
                stroke-linecap="round"
              />
            </g>
          )}
          {has.has('bowl') && (
            <g data-part="bowl" class="bowl">
              <path d="M77 142Q100 128 123 142Z" fill="#fffdf5" />
              <path d="M76 143L124 143C124 158 114 167 100 167C86 167 76 158 76 143Z" fill="#e6b777" stroke="#aa865b" stroke-width={2} />
              <path d="M115 118L103 147M122 120L109 149" stroke="#997351" stroke-width={2} />
            </g>
          )}
          {has.has('pillow') && (
            <g data-part="pillow" class="pillow">
              <rect x={74} y={136} width={54} height={30} rx={12} fill="#b9b5d7" stroke="#9893b9" stroke-width={2} />
              <path d="M82 144Q100 156 119 144" fill="none" stroke="#dcd8ed" stroke-width={2} />
            </g>
          )}
          {has.has('nightcap') && (
            <g data-part="nightcap" class="nightcap">
              <path d="M71 58C74 38 95 28 112 36L135 66C115 56 90 54 71 58Z" fill="#b9b5d7" stroke="#9893b9" stroke-width={2} />
              <circle cx={139} cy={69} r={7} fill="#fffdf5" />
            </g>
          )}
          {has.has('pat-hand') && (
            <path
              data-part="pat-hand"
              class="pat-hand"
              d="M88 45L108 45C116 45 121 40 121 33L121 17C121 12 115 12 115 17L115 26L115 12C115 7 108 7 108 12L108 26L108 10C108 5 101 5 101 10L101 26L101 12C101 7 94 7 94 12L94 28C90 24 81 26 82 32C84 38 86 43 88 45Z"
              fill="#f0c9ae"
              stroke="#ad8e77"
              stroke-width={2}
              stroke-linejoin="round"
            />
          )}
          {has.has('laptop') && (
            <g data-part="laptop" class="laptop">
              <path d="M68 137L133 137L129 169L72 169Z" fill="#bec9c9" stroke="#829596" stroke-width={2} stroke-linejoin="round" />
              <path d="M66 171L134 171" stroke="#829596" stroke-width={3} stroke-linecap="round" />
              <path d="M100 146C106 150 106 157 100 160C94 157 94 150 100 146Z" fill="#edf2ed" />
            </g>
          )}
        </g>
      </g>
      {has.has('sleep-z') && (
        <text data-part="sleep-z" class="sleep-z" x={153} y={48} font-size={20} fill="#aaa0c7">
          z
        </text>
      )}
      {has.has('sparkles') && (
        <path
          data-part="sparkles"
          class="sparkles"
          d="M43 55Q44 61 46 62Q44 63 43 69Q42 63 40 62Q42 61 43 55ZM161 84Q162 90 164 91Q162 92 161 98Q160 92 158 91Q160 90 161 84Z"
          fill="#dcb57d"
        />
      )}
    </svg>
  );
}

const mouths: Record<CloudLook['mouth'], string> = {
  sad: 'M95 120Q100 114 105 120',
  small: 'M97 119Q100 123 103 119',
  smile: 'M94 117Q100 125 106 117',
};

function Eyes({ look }: { look: CloudLook }) {
  if (look.eyes === 'open') {
    return (
      <g data-part="eyes" data-variant="open" class="eyes" fill={INK}>
        <ellipse cx={81} cy={105} rx={3} ry={4.5} />
        <ellipse cx={119} cy={105} rx={3} ry={4.5} />
      </g>
    );
  }
  // Closed eyes sag 2.5 below the line, happy ones bow 4.5 above it.
  const d = look.eyes === 'closed' ? 'M76 105Q81 110 86 105M114 105Q119 110 124 105' : 'M76 105Q81 96 86 105M114 105Q119 96 124 105';
  return (
    <path
      data-part="eyes"
      data-variant={look.eyes}
      class={`eye-arcs ${look.eyes}`}
      d={d}
      fill="none"
      stroke={INK}
      stroke-width={2.7}
      stroke-linecap="round"
    />
  );
}
