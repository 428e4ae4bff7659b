import { describe, expect, it } from 'vitest';
import type { Place } from '../relay/records';
import { WHISPER_MAX_AGE_MS, weatherLabel, weatherWhisper, wholeDegrees } from './weather';

describe('weather label', () => {
  it.each([
    [0, '晴'],
    [1, '多云'],
    [2, '多云'],
    [3, '阴'],
    [45, '雾'],
    [48, '雾'],
    [51, '毛毛雨'],
    [57, '毛毛雨'],
    [61, '雨'],
    [67, '雨'],
    [80, '雨'],
    [82, '雨'],
    [71, '雪'],
    [77, '雪'],
    [85, '雪'],
    [86, '雪'],
    [95, '雷雨'],
    [96, '雷雨'],
    [99, '雷雨'],
    [4, '天气'],
    [52, '天气'],
    [98, '天气'],
    [-1, '天气'],
    [2.5, '天气'],
  ])('code %s → %s', (code, label) => {
    expect(weatherLabel(code)).toBe(label);
  });
});

describe('whole degrees', () => {
  it.each([
    [22.5, '23'],
    [-1.5, '-1'],
    [-2.5, '-2'],
    [23.4, '23'],
    [-0.4, '0'],
    [0, '0'],
    [-0, '0'],
    [0.5, '1'],
    [-0.5, '0'],
    [0.49999999999999994, '0'],
  ])('%s → %s', (t, text) => {
    expect(wholeDegrees(t)).toBe(text);
  });
});

describe('weather whisper', () => {
  const now = 1_700_000_000_000;
  const place = (cityId: string | null, code: number, temperature = 20, age = 0, weather = true): Place => ({
    cityId,
    weather,
    distance: false,
    weatherStatus: 'ready',
    weatherData: { temperature, code, at: now - age, fetched: now - age },
  });

  it.each([
    ['rain in shanghai', place('shanghai', 61), '上海下雨了，记得提醒TA带伞。'],
    ['a thunderstorm is rain too', place('shanghai', 96), '上海下雨了，记得提醒TA带伞。'],
    ['drizzle is rain too', place('beijing', 51), '北京下雨了，记得提醒TA带伞。'],
    ['an unlisted code from 51 to 99 is rain', place('beijing', 70), '北京下雨了，记得提醒TA带伞。'],
    ['snow', place('harbin', 73), '哈尔滨在下雪，提醒TA添件衣服。'],
    ['snow at 72', place('harbin', 72), '哈尔滨在下雪，提醒TA添件衣服。'],
    ['snow showers', place('harbin', 86), '哈尔滨在下雪，提醒TA添件衣服。'],
    ['clouds in hangzhou', place('hangzhou', 2, 23.4), '杭州现在多云，23°C，给TA一点关心吧。'],
    ['a half degree goes up', place('hangzhou', 0, 22.5), '杭州现在晴，23°C，给TA一点关心吧。'],
    ['below zero', place('harbin', 3, -1.5), '哈尔滨现在阴，-1°C，给TA一点关心吧。'],
    ['zero', place('harbin', 3, -0.2), '哈尔滨现在阴，0°C，给TA一点关心吧。'],
    ['fog is no rain', place('london', 45, 9), '伦敦现在雾，9°C，给TA一点关心吧。'],
    ['an unknown city', place('atlantis', 0, 30), 'TA那里现在晴，30°C，给TA一点关心吧。'],
    ['a reading exactly 60 minutes old', place('tokyo', 0, 10, WHISPER_MAX_AGE_MS), '东京现在晴，10°C，给TA一点关心吧。'],
    ['a reading 60 minutes and 1 ms old', place('tokyo', 0, 10, WHISPER_MAX_AGE_MS + 1), ''],
    ['weather not shared', place('tokyo', 0, 10, 0, false), ''],
    ['no city', place(null, 0), ''],
    ['an empty city', place('', 0), ''],
    ['no reading', { cityId: 'tokyo', weather: true, distance: false }, ''],
    ['no place', undefined, ''],
  ])('%s', (_name, p, text) => {
    expect(weatherWhisper(p, now)).toBe(text);
  });
});
