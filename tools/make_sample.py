#!/usr/bin/env python3
"""Writes examples/sample.sdb: fifty invented songs in the 219-byte record
format, with titles, artists and genres in kanji and kana, half-width kana
and ASCII. Run it from the project folder: python3 tools/make_sample.py"""
import pathlib
import random
import struct

TITLES = [
    "星の彼方へ", "夜明けのカノン", "ｻｸﾗﾋﾞｰﾄ", "Crimson Gate", "蒼い閃光", "ネオン街の雨",
    "千本の月", "Paper Plane", "ｽﾀｰﾗｲﾄ･ﾗﾝﾅｰ", "白昼夢", "電脳回廊", "Midnight Express",
    "風の輪舞曲", "ガラスの迷宮", "紅蓮華火", "Blue Horizon", "ﾊﾟﾙｽ･ﾌﾞﾚｲｶｰ", "雪解けの歌",
    "時計仕掛けの森", "Solar Wind", "幻想交響曲", "ミラージュ・ダンス", "静寂の果て", "Overdrive",
    "ﾄﾞﾘｰﾑ･ｼｰｶｰ", "天空の階段", "Rainy Day Parade", "月下美人", "スパイラル", "鋼鉄の心臓",
    "Afterglow", "ｴﾚｸﾄﾘｶﾙ･ﾏｰﾁ", "春雷", "Starfall", "極彩色", "ノスタルジア", "Lost in Tokyo",
    "水面の鏡", "ｺｽﾓ･ﾄﾞﾗｲﾌﾞ", "桜吹雪", "Velocity", "氷の城", "ファンタズマ", "Sunset Boulevard",
    "夏の残響", "ｼﾞｬｽﾃｨｽ", "迷子の羊", "Chrono Break", "黄金の草原", "終焉の鐘",
]
ARTISTS = ["星野ミナト", "ｶｽﾞﾔ", "DJ Nova", "月影楽団", "sakura*beat", "蒼井レン", "ｱｷﾗ",
           "Project K", "白鳥ユイ", "電子音楽部"]
GENRES = ["トランス", "ﾊｰﾄﾞｺｱ", "TECHNO", "ピアノ", "ﾄﾞﾗﾑﾝﾍﾞｰｽ", "J-POP", "クラシック",
          "ｱﾝﾋﾞｴﾝﾄ", "EUROBEAT", "ロック"]


def field(text, width):
    data = text.encode("cp932")[:width]
    return data + b" " * (width - len(data))


def record(i, title, rng):
    artist = ARTISTS[i % len(ARTISTS)]
    genre = GENRES[(i * 3) % len(GENRES)]
    level = rng.randint(1, 12)
    rank = rng.randint(0, 3)
    bpm = rng.choice([120, 128, 135.5, 140, 150, 155, 160, 174, 180, 200, 222.2, 85])
    player, midi, bmp = 1, rng.randint(0, 1), rng.randint(0, 1)
    location = f"C:\\BMS\\{i + 1:03d}\\{title[:8]}.bms"
    return (field(title, 50) + field(genre, 30) + field(artist, 30)
            + bytes([level, rank]) + struct.pack("<f", bpm)
            + bytes([player, midi, bmp]) + field(location, 100))


def main():
    rng = random.Random(932)
    data = b"".join(record(i, t, rng) for i, t in enumerate(TITLES))
    assert len(data) == 219 * len(TITLES)
    out = pathlib.Path(__file__).resolve().parent.parent / "examples" / "sample.sdb"
    out.write_bytes(data)
    print(f"{out}: {len(TITLES)} songs")


if __name__ == "__main__":
    main()
