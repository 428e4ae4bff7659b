// The cities a partner can share, in the order the weather box lists them.

export interface City {
  readonly id: string;
  readonly name: string;
  readonly latitude: number;
  readonly longitude: number;
}

const rows: ReadonlyArray<readonly [string, string, number, number]> = [
  ['beijing', '北京', 39.9042, 116.4074],
  ['shanghai', '上海', 31.2304, 121.4737],
  ['guangzhou', '广州', 23.1291, 113.2644],
  ['shenzhen', '深圳', 22.5431, 114.0579],
  ['hangzhou', '杭州', 30.2741, 120.1551],
  ['chengdu', '成都', 30.5728, 104.0668],
  ['chongqing', '重庆', 29.563, 106.5516],
  ['wuhan', '武汉', 30.5928, 114.3055],
  ['nanjing', '南京', 32.0603, 118.7969],
  ['suzhou', '苏州', 31.299, 120.5853],
  ['xian', '西安', 34.3416, 108.9398],
  ['tianjin', '天津', 39.3434, 117.3616],
  ['changsha', '长沙', 28.2282, 112.9388],
  ['zhengzhou', '郑州', 34.7466, 113.6254],
  ['qingdao', '青岛', 36.0671, 120.3826],
  ['jinan', '济南', 36.6512, 117.1201],
  ['xiamen', '厦门', 24.4798, 118.0894],
  ['fuzhou', '福州', 26.0745, 119.2965],
  ['hefei', '合肥', 31.8206, 117.2272],
  ['ningbo', '宁波', 29.8683, 121.544],
  ['wuxi', '无锡', 31.4912, 120.3119],
  ['dongguan', '东莞', 23.0207, 113.7518],
  ['foshan', '佛山', 23.0215, 113.1214],
  ['zhuhai', '珠海', 22.271, 113.5767],
  ['shenyang', '沈阳', 41.8057, 123.4315],
  ['dalian', '大连', 38.914, 121.6147],
  ['harbin', '哈尔滨', 45.8038, 126.535],
  ['changchun', '长春', 43.8171, 125.3235],
  ['shijiazhuang', '石家庄', 38.0428, 114.5149],
  ['taiyuan', '太原', 37.8706, 112.5489],
  ['nanchang', '南昌', 28.682, 115.8579],
  ['nanning', '南宁', 22.817, 108.3665],
  ['kunming', '昆明', 24.8801, 102.8329],
  ['guiyang', '贵阳', 26.647, 106.6302],
  ['haikou', '海口', 20.044, 110.1999],
  ['sanya', '三亚', 18.2528, 109.5119],
  ['lanzhou', '兰州', 36.0611, 103.8343],
  ['xining', '西宁', 36.6171, 101.7782],
  ['yinchuan', '银川', 38.4872, 106.2309],
  ['hohhot', '呼和浩特', 40.8414, 111.7519],
  ['urumqi', '乌鲁木齐', 43.8256, 87.6168],
  ['lhasa', '拉萨', 29.652, 91.1721],
  ['wenzhou', '温州', 27.9943, 120.6994],
  ['changzhou', '常州', 31.8107, 119.9741],
  ['nantong', '南通', 31.9802, 120.8943],
  ['quanzhou', '泉州', 24.8741, 118.6757],
  ['hongkong', '香港', 22.3193, 114.1694],
  ['macau', '澳门', 22.1987, 113.5439],
  ['taipei', '台北', 25.033, 121.5654],
  ['tokyo', '东京', 35.6762, 139.6503],
  ['seoul', '首尔', 37.5665, 126.978],
  ['singapore', '新加坡', 1.3521, 103.8198],
  ['london', '伦敦', 51.5074, -0.1278],
  ['paris', '巴黎', 48.8566, 2.3522],
  ['sydney', '悉尼', -33.8688, 151.2093],
  ['melbourne', '墨尔本', -37.8136, 144.9631],
  ['newyork', '纽约', 40.7128, -74.006],
  ['losangeles', '洛杉矶', 34.0522, -118.2437],
  ['sanfrancisco', '旧金山', 37.7749, -122.4194],
  ['toronto', '多伦多', 43.6532, -79.3832],
  ['vancouver', '温哥华', 49.2827, -123.1207],
  ['auckland', '奥克兰', -36.8485, 174.7633],
];

export const cities: readonly City[] = Object.freeze(
  rows.map(([id, name, latitude, longitude]) => Object.freeze({ id, name, latitude, longitude })),
);

const byId = new Map(cities.map((c) => [c.id, c]));

/** The row for an id; undefined for an unknown id (inherited names included). */
export function cityById(id: string): City | undefined {
  return byId.get(id);
}
