// WMO weather codes as words, and the one-line whisper about the partner's weather.
import { cityById } from './cities';
import type { Place } from '../relay/records';

const labelRows: ReadonlyArray<readonly [readonly number[], string]> = [
  [[0], '晴'],
  [[1, 2], '多云'],
  [[3], '阴'],
  [[45, 48], '雾'],
  [[51, 53, 55, 56, 57], '毛毛雨'],
  [[61, 63, 65, 66, 67, 80, 81, 82], '雨'],
  [[71, 73, 75, 77, 85, 86], '雪'],
  [[95, 96, 97, 99], '雷雨'],
];
const OTHER_WEATHER = '天气';

export function weatherLabel(code: number): string {
  for (const [codes, label] of labelRows) if (codes.includes(code)) return label;
  return OTHER_WEATHER;
}

/** Readings older than this say nothing; one exactly this old still counts. */
export const WHISPER_MAX_AGE_MS = 3_600_000;
const UNKNOWN_CITY = 'TA那里';

/** Nearest whole degree, halves going up (-1.5 gives -1); never "-0". */
export function wholeDegrees(temperature: number): string {
  const r = Math.round(temperature);
  return String(r === 0 ? 0 : r);
}

function isSnow(code: number): boolean {
  return (code >= 71 && code <= 77) || code === 85 || code === 86;
}

function isRainy(code: number): boolean {
  return code >= 51 && code <= 99;
}

/** The partner's shared reading and its city, or null when they share none. */
function sharedReading(place: Place | null | undefined) {
  if (!place || !place.weather || !place.cityId || !place.weatherData) return null;
  return { cityId: place.cityId, data: place.weatherData };
}

/** When a shared reading stops being worth a sentence; null when it says nothing anyway. */
export function whisperExpiresAt(place: Place | null | undefined): number | null {
  const reading = sharedReading(place);
  return reading && reading.data.at + WHISPER_MAX_AGE_MS;
}

/** A sentence about the partner's shared weather, or "" when there is nothing fresh to say. */
export function weatherWhisper(place: Place | null | undefined, now: number): string {
  const reading = sharedReading(place);
  if (!reading || now - reading.data.at > WHISPER_MAX_AGE_MS) return '';
  const { cityId, data } = reading;
  const city = cityById(cityId)?.name ?? UNKNOWN_CITY;
  if (isSnow(data.code)) return `${city}在下雪，提醒TA添件衣服。`;
  if (isRainy(data.code)) return `${city}下雨了，记得提醒TA带伞。`;
  return `${city}现在${weatherLabel(data.code)}，${wholeDegrees(data.temperature)}°C，给TA一点关心吧。`;
}
