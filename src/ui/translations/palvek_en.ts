<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>Palvek</name>
    <message>
        <source>模擬ボード (デモ)</source>
        <translation>Demo board</translation>
    </message>
    <message>
        <source>なし</source>
        <translation>none</translation>
    </message>
    <message>
        <source>%1 の準備ができました
模擬サーボ: %2</source>
        <translation>%1 is ready
Simulated servo: %2</translation>
    </message>
    <message>
        <source>通信中</source>
        <translation>Communicating</translation>
    </message>
    <message>
        <source>処理中</source>
        <translation>Processing</translation>
    </message>
    <message>
        <source>MON</source>
        <translation>Monitor</translation>
    </message>
    <message>
        <source>シリアルポートを閉じました</source>
        <translation>The serial port is closed</translation>
    </message>
    <message>
        <source>%1 設定完了</source>
        <translation>%1 is ready</translation>
    </message>
    <message>
        <source> (権限なし)</source>
        <translation> (not permitted)</translation>
    </message>
    <message>
        <source>開けるポートがありません (権限なし)</source>
        <translation>No port you may open (not permitted)</translation>
    </message>
    <message>
        <source>別の通信が実行中です</source>
        <translation>Another transfer is under way</translation>
    </message>
    <message>
        <source>サーボのIDと通信速度を書き換えます。よろしいですか？</source>
        <translation>The servo&apos;s ID and speed will be rewritten. Go ahead?</translation>
    </message>
    <message>
        <source>TarnelでサーボID書き換え Ver.1.1.0</source>
        <translation>Tarnel servo ID Ver.1.1.0</translation>
    </message>
    <message>
        <source>COMM</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>サーボID</source>
        <translation>Servo ID</translation>
    </message>
    <message>
        <source>通信速度</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>書込</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>読取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>モニタ</source>
        <translation>Monitor</translation>
    </message>
    <message>
        <source>※注意</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>・TarnelのSIO1～SIO4を使用してください</source>
        <translation>• Use ports SIO1 to SIO4 of the Tarnel</translation>
    </message>
    <message>
        <source>・サーボとTarnelを１対１で接続してください </source>
        <translation>• Connect only one servo to the Tarnel</translation>
    </message>
    <message>
        <source>ポジション移動</source>
        <translation>Move position</translation>
    </message>
    <message>
        <source>このユーザーにはシリアルポートを開く権限がありません。</source>
        <translation>This user may not open serial ports. </translation>
    </message>
    <message>
        <source>ID %1: サーボが応答しません</source>
        <translation>ID %1: no servo answered</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>模擬ボードを起動できませんでした: %1</source>
        <translation>The simulated board could not start: %1</translation>
    </message>
    <message>
        <source>ID %1: ボードが応答しません (先に読取)</source>
        <translation>ID %1: the board did not answer (Read first)</translation>
    </message>
</context>
</TS>
