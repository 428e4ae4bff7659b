// The city table's ids, the test relay's weather and the place a user shares:
// no look-up anywhere, a fixed reading per city so that tests can say what the
// partner will see.
import { bool, oneOf, record, refuse } from './checks.mjs';

export const cityIds = [
  'beijing', 'shanghai', 'guangzhou', 'shenzhen', 'hangzhou', 'chengdu', 'chongqing', 'wuhan', 'nanjing', 'suzhou',
  'xian', 'tianjin', 'changsha', 'zhengzhou', 'qingdao', 'jinan', 'xiamen', 'fuzhou', 'hefei', 'ningbo',
  'wuxi', 'dongguan', 'foshan', 'zhuhai', 'shenyang', 'dalian', 'harbin', 'changchun', 'shijiazhuang', 'taiyuan',
  'nanchang', 'nanning', 'kunming', 'guiyang', 'haikou', 'sanya', 'lanzhou', 'xining', 'yinchuan', 'hohhot',
  'urumqi', 'lhasa', 'wenzhou', 'changzhou', 'nantong', 'quanzhou', 'hongkong', 'macau', 'taipei', 'tokyo',
  'seoul', 'singapore', 'london', 'paris', 'sydney', 'melbourne', 'newyork', 'losangeles', 'sanfrancisco', 'toronto',
  'vancouver', 'auckland',
];

const CODES = [0, 1, 2, 3, 45, 61, 73, 95, 80, 51];

/** The fixed reading of a city: its code and temperature never change. */
export function weatherFor(cityId, now = Date.now()) {
  const i = cityIds.indexOf(cityId);
  return { temperature: 8 + ((i * 7) % 25) + 0.4, code: CODES[i % CODES.length], at: now, fetched: now };
}

/** A place as the relay sends it, with the reading while the weather is shared. */
export function placeView(place, now = Date.now()) {
  if (!place.weather || place.cityId === null) return { ...place };
  return { ...place, weatherStatus: 'ready', weatherData: weatherFor(place.cityId, now) };
}

const place = (v) => {
  const p = record({ cityId: (x) => (x === null ? null : oneOf(cityIds)(x)), weather: bool, distance: bool }, v);
  if (p.cityId === null && (p.weather || p.distance)) refuse('INVALID');
  return p;
};

/** Sharing a city; `ctx` gives the pushes. */
export function placeOps(ctx) {
  return {
    'place.set': {
      unpaired: true,
      fields: { place },
      run(u, m) {
        u.place = m.place;
        return { after: () => ctx.pushState(u) };
      },
    },
  };
}
