import { describe, expect, it } from 'vitest';
import { cities, cityById } from './cities';

// Every city with where it lies, to two decimals, written out here on their own (not read from
// the module), so that a swapped, misspelt or misplaced row fails.
const expected: ReadonlyArray<readonly [string, string, number, number]> = [
  ['beijing', '北京', 39.90, 116.41],
  ['shanghai', '上海', 31.23, 121.47],
  ['guangzhou', '广州', 23.13, 113.26],
  ['shenzhen', '深圳', 22.54, 114.06],
  ['hangzhou', '杭州', 30.27, 120.16],
  ['chengdu', '成都', 30.57, 104.07],
  ['chongqing', '重庆', 29.56, 106.55],
  ['wuhan', '武汉', 30.59, 114.31],
  ['nanjing', '南京', 32.06, 118.80],
  ['suzhou', '苏州', 31.30, 120.59],
  ['xian', '西安', 34.34, 108.94],
  ['tianjin', '天津', 39.13, 117.20],
  ['changsha', '长沙', 28.23, 112.94],
  ['zhengzhou', '郑州', 34.75, 113.63],
  ['qingdao', '青岛', 36.07, 120.38],
  ['jinan', '济南', 36.65, 117.12],
  ['xiamen', '厦门', 24.48, 118.09],
  ['fuzhou', '福州', 26.07, 119.30],
  ['hefei', '合肥', 31.82, 117.23],
  ['ningbo', '宁波', 29.87, 121.54],
  ['wuxi', '无锡', 31.49, 120.31],
  ['dongguan', '东莞', 23.02, 113.75],
  ['foshan', '佛山', 23.02, 113.12],
  ['zhuhai', '珠海', 22.27, 113.58],
  ['shenyang', '沈阳', 41.81, 123.43],
  ['dalian', '大连', 38.91, 121.61],
  ['harbin', '哈尔滨', 45.80, 126.53],
  ['changchun', '长春', 43.82, 125.32],
  ['shijiazhuang', '石家庄', 38.04, 114.51],
  ['taiyuan', '太原', 37.87, 112.55],
  ['nanchang', '南昌', 28.68, 115.86],
  ['nanning', '南宁', 22.82, 108.37],
  ['kunming', '昆明', 25.04, 102.71],
  ['guiyang', '贵阳', 26.65, 106.63],
  ['haikou', '海口', 20.04, 110.20],
  ['sanya', '三亚', 18.25, 109.51],
  ['lanzhou', '兰州', 36.06, 103.83],
  ['xining', '西宁', 36.62, 101.78],
  ['yinchuan', '银川', 38.49, 106.23],
  ['hohhot', '呼和浩特', 40.84, 111.75],
  ['urumqi', '乌鲁木齐', 43.83, 87.62],
  ['lhasa', '拉萨', 29.65, 91.17],
  ['wenzhou', '温州', 28.00, 120.70],
  ['changzhou', '常州', 31.81, 119.97],
  ['nantong', '南通', 32.00, 120.89],
  ['quanzhou', '泉州', 24.87, 118.68],
  ['hongkong', '香港', 22.32, 114.17],
  ['macau', '澳门', 22.20, 113.54],
  ['taipei', '台北', 25.03, 121.57],
  ['tokyo', '东京', 35.68, 139.69],
  ['seoul', '首尔', 37.57, 126.98],
  ['singapore', '新加坡', 1.35, 103.82],
  ['london', '伦敦', 51.51, -0.13],
  ['paris', '巴黎', 48.86, 2.35],
  ['sydney', '悉尼', -33.87, 151.21],
  ['melbourne', '墨尔本', -37.81, 144.96],
  ['newyork', '纽约', 40.71, -74.01],
  ['losangeles', '洛杉矶', 34.05, -118.24],
  ['sanfrancisco', '旧金山', 37.77, -122.42],
  ['toronto', '多伦多', 43.65, -79.38],
  ['vancouver', '温哥华', 49.28, -123.12],
  ['auckland', '奥克兰', -36.85, 174.76],
];

/** Degrees a row may lie off: about 30 km, wider than any city's own centre is defined. */
const TOLERANCE = 0.3;

describe('city table', () => {
  it('lists the 62 cities by id and name in order', () => {
    expect(cities.map((c) => [c.id, c.name])).toEqual(expected.map(([id, name]) => [id, name]));
  });

  it.each(expected)('%s %s lies at %f, %f', (id, name, latitude, longitude) => {
    const city = cityById(id);
    expect(city?.name).toBe(name);
    expect(Math.abs(city!.latitude - latitude)).toBeLessThan(TOLERANCE);
    expect(Math.abs(city!.longitude - longitude)).toBeLessThan(TOLERANCE);
  });

  it.each(['atlantis', 'Beijing', 'constructor', '__proto__', ''])('has no row for %j', (id) => {
    expect(cityById(id)).toBeUndefined();
  });
});
