// The card game's twelve questions. The relay picks three ids per game; the page holds the texts.

export interface GameQuestion {
  readonly id: string;
  readonly text: string;
  /** Options 0 to 3, in this order. */
  readonly options: readonly [string, string, string, string];
}

export const gameQuestions: readonly GameQuestion[] = [
  { id: 'weekend', text: '下次见面，最想一起做什么？', options: ['宅家看电影', '出门散步', '吃一顿好的', '随便去哪都行'] },
  { id: 'comfort', text: '累了一天，最想收到哪种关心？', options: ['一个抱抱', '安静陪着', '听我碎碎念', '一起吃点甜的'] },
  { id: 'trip', text: '如果明天一起出发，会去哪里？', options: ['海边', '山里', '热闹的城市', '彼此的家'] },
  { id: 'snack', text: '一起追剧，桌上最不能少什么？', options: ['薯片', '水果', '奶茶', '对方递来的那一口'] },
  { id: 'rain', text: '突然下雨，最想一起怎么过？', options: ['窝着听雨', '撑伞慢慢走', '找家咖啡店', '继续原来的计划'] },
  { id: 'gift', text: '哪种小惊喜最让人心动？', options: ['手写纸条', '一张合照', '记住我的小习惯', '突然出现'] },
  { id: 'night', text: '睡前最想一起做什么？', options: ['聊聊今天', '听同一首歌', '互道晚安', '安静待一会儿'] },
  { id: 'season', text: '最适合一起散步的季节？', options: ['春天', '夏夜', '秋天', '有你的冬天'] },
  { id: 'photo', text: '合照更想拍成哪种风格？', options: ['可可爱爱', '自然抓拍', '酷一点', '搞怪表情包'] },
  { id: 'home', text: '理想的两人小窝，最想有？', options: ['舒服的沙发', '一起做饭的厨房', '看风景的窗', '两张靠近的书桌'] },
  { id: 'hello', text: '见面第一件事会是什么？', options: ['先抱一下', '拉住手', '笑着看对方', '先找吃的'] },
  { id: 'time', text: '多出一小时，想一起怎么用？', options: ['慢慢吃早餐', '随便走走', '看一集剧', '什么都不做'] },
];

const byId = new Map(gameQuestions.map((q) => [q.id, q]));

/** The question with this id; undefined for an id the table lacks. */
export function questionById(id: string): GameQuestion | undefined {
  return byId.get(id);
}

/** An option's text, or an empty text for a number outside 0 to 3. */
export function optionText(question: GameQuestion, choice: number): string {
  return Number.isInteger(choice) && choice >= 0 && choice < question.options.length ? question.options[choice] : '';
}
