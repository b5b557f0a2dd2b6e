<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>AboutDialog</name>
    <message>
        <source>About ZorvCons</source>
        <translation>ZorvCons 정보</translation>
    </message>
    <message>
        <source>ZorvCons Version %1
Kolvar7100 control software</source>
        <translation>ZorvCons 버전 %1
Kolvar7100 제어 소프트웨어</translation>
    </message>
</context>
<context>
    <name>AlarmHelp</name>
    <message>
        <source>Supply</source>
        <translation>공급부</translation>
    </message>
    <message>
        <source>No device reached the queue sensor in time: the input tube is empty, or a device is stuck in it.</source>
        <translation>정해진 시간 안에 대기 센서에 디바이스가 오지 않았습니다. 투입 튜브가 비었거나 튜브 안에 디바이스가 걸려 있습니다.</translation>
    </message>
    <message>
        <source>Put a full input tube in place or free the stuck device, then press START. If the handler did not stop, it goes on by itself as soon as a device arrives.</source>
        <translation>디바이스가 찬 투입 튜브를 끼우거나 걸린 디바이스를 빼낸 후 시작을 누르십시오. 핸들러가 멈추지 않았으면 디바이스가 오는 대로 저절로 계속합니다.</translation>
    </message>
    <message>
        <source>The I/O card&apos;s inputs could not be read for 20 ms during a run, so the handler stopped. The ERR line before gives the driver&apos;s message.</source>
        <translation>운전 중 I/O 카드의 입력을 20 ms 동안 읽을 수 없어 핸들러가 멈췄습니다. 앞의 오류 줄에 드라이버의 메시지가 있습니다.</translation>
    </message>
    <message>
        <source>Check the I/O card&apos;s cable and the card driver (see the ERR line). When the log says the inputs are read again, check the machine by eye and press START.</source>
        <translation>I/O 카드의 케이블과 카드 드라이버를 점검하십시오 (오류 줄 참조). 로그에 입력을 다시 읽는다고 나오면 기계를 눈으로 확인한 후 시작을 누르십시오.</translation>
    </message>
    <message>
        <source>The I/O card&apos;s inputs could not be read for 20 ms while the handler stood. The ERR line before gives the driver&apos;s message.</source>
        <translation>핸들러가 서 있는 동안 I/O 카드의 입력을 20 ms 동안 읽을 수 없었습니다. 앞의 오류 줄에 드라이버의 메시지가 있습니다.</translation>
    </message>
    <message>
        <source>Check the I/O card&apos;s cable and the card driver (see the ERR line). START is refused until the log says the inputs are read again.</source>
        <translation>I/O 카드의 케이블과 카드 드라이버를 점검하십시오 (오류 줄 참조). 로그에 입력을 다시 읽는다고 나올 때까지 시작은 거부됩니다.</translation>
    </message>
    <message>
        <source>START was pressed while the I/O card&apos;s inputs cannot be read: a run would act on inputs of the past.</source>
        <translation>I/O 카드의 입력을 읽을 수 없는 동안 시작이 눌렸습니다. 운전하면 지난 입력으로 동작하게 됩니다.</translation>
    </message>
    <message>
        <source>Wait for the log line saying the inputs are read again (check the card&apos;s cable and driver), then press START.</source>
        <translation>입력을 다시 읽는다는 로그 줄을 기다린 후 (카드의 케이블과 드라이버 점검) 시작을 누르십시오.</translation>
    </message>
    <message>
        <source>The slider pushed several times but no device arrived at the socket: a device is jammed or turned in the feed path, or the lade sensor is dirty.</source>
        <translation>슬라이더가 여러 번 밀었지만 소켓에 디바이스가 오지 않았습니다. 공급 경로에 디바이스가 걸렸거나 돌아가 있거나, 레이드 센서가 더럽습니다.</translation>
    </message>
    <message>
        <source>Remove the jammed device between the input tube and the socket, check the air pressure and clean the lade sensor; then press START.</source>
        <translation>투입 튜브와 소켓 사이에 걸린 디바이스를 빼내고 공압을 확인하고 레이드 센서를 닦은 후 시작을 누르십시오.</translation>
    </message>
    <message>
        <source>The programmer refused to load the next work file, also after the retries.</source>
        <translation>다시 시도해도 프로그래머가 다음 작업 파일을 불러오지 않았습니다.</translation>
    </message>
    <message>
        <source>Look at PG4UW: close any message it shows and check that the work file exists and suits the device. Then press START to load it again.</source>
        <translation>PG4UW 화면의 메시지 창을 닫고, 작업 파일이 있는지, 디바이스에 맞는지 확인하십시오. 그다음 시작을 누르면 다시 불러옵니다.</translation>
    </message>
    <message>
        <source>PG4UW did not answer the load of the next work file within 16 seconds.</source>
        <translation>PG4UW가 16초 안에 다음 작업 파일 불러오기에 응답하지 않았습니다.</translation>
    </message>
    <message>
        <source>Check that PG4UW runs, has no dialog open and that the PG link lamp is lit; then press START to load the file again.</source>
        <translation>PG4UW가 실행 중인지, 열린 대화 상자가 없는지, PG 연결 램프가 켜져 있는지 확인한 후 시작을 누르면 파일을 다시 불러옵니다.</translation>
    </message>
    <message>
        <source>The console could not wait for the programmer&apos;s answer to the file load.</source>
        <translation>콘솔이 파일 불러오기에 대한 프로그래머의 응답을 기다릴 수 없었습니다.</translation>
    </message>
    <message>
        <source>Press START to load the file again. If the alarm comes back, choose Handler &gt; Reset &gt; Handler, or restart the console.</source>
        <translation>시작을 누르면 파일을 다시 불러옵니다. 알람이 다시 나면 핸들러 &gt; 리셋 &gt; 핸들러를 선택하거나 콘솔을 다시 시작하십시오.</translation>
    </message>
    <message>
        <source>The PC could not start the timer of the pause after the file load.</source>
        <translation>PC가 파일 불러오기 후 대기 타이머를 시작하지 못했습니다.</translation>
    </message>
    <message>
        <source>Press START to go on. If it comes back, close other programs on the PC or restart the console.</source>
        <translation>시작을 누르면 계속합니다. 다시 나면 PC의 다른 프로그램을 닫거나 콘솔을 다시 시작하십시오.</translation>
    </message>
    <message>
        <source>The PC could not start the timer of the slider&apos;s push.</source>
        <translation>PC가 슬라이더 밀기 타이머를 시작하지 못했습니다.</translation>
    </message>
    <message>
        <source>The PC could not start the timer of the slider&apos;s return.</source>
        <translation>PC가 슬라이더 복귀 타이머를 시작하지 못했습니다.</translation>
    </message>
    <message>
        <source>The PC could not start the timer of the gripper that closes the socket.</source>
        <translation>PC가 소켓을 닫는 그리퍼의 타이머를 시작하지 못했습니다.</translation>
    </message>
    <message>
        <source>Supply or egress</source>
        <translation>공급부 또는 배출부</translation>
    </message>
    <message>
        <source>The PC could not start the timer of a machine step; the alarm line after it names the step.</source>
        <translation>PC가 장비 단계의 타이머를 시작하지 못했습니다. 다음 알람 줄에 그 단계가 나옵니다.</translation>
    </message>
    <message>
        <source>Egress</source>
        <translation>배출부</translation>
    </message>
    <message>
        <source>Before unloading, the transfer was not at the pass side (its pass-side sensor is off).</source>
        <translation>배출 전에 이송부가 양품 쪽에 있지 않았습니다(양품 쪽 센서 꺼짐).</translation>
    </message>
    <message>
        <source>Check that the transfer moves freely to the pass side, the air pressure and the pass-side sensor; then press START.</source>
        <translation>이송부가 양품 쪽으로 걸림 없이 움직이는지, 공압과 양품 쪽 센서를 확인한 후 시작을 누르십시오.</translation>
    </message>
    <message>
        <source>The device stayed on the lade although it was blown off several times.</source>
        <translation>여러 번 불어 냈지만 디바이스가 레이드에 남아 있습니다.</translation>
    </message>
    <message>
        <source>Take the device off the lade by hand, check the blower&apos;s air and the lade sensor; then press START.</source>
        <translation>디바이스를 손으로 레이드에서 빼내고 블로워 공기와 레이드 센서를 확인한 후 시작을 누르십시오.</translation>
    </message>
    <message>
        <source>The transfer did not reach the fail side in time.</source>
        <translation>이송부가 정해진 시간 안에 불량 쪽에 도착하지 않았습니다.</translation>
    </message>
    <message>
        <source>Check that the transfer moves freely, the air pressure and the fail-side sensor; then press START.</source>
        <translation>이송부가 걸림 없이 움직이는지, 공압과 불량 쪽 센서를 확인한 후 시작을 누르십시오.</translation>
    </message>
    <message>
        <source>The transfer did not come back to the pass side in time.</source>
        <translation>이송부가 정해진 시간 안에 양품 쪽으로 돌아오지 않았습니다.</translation>
    </message>
    <message>
        <source>Check that the transfer moves freely, the air pressure and the pass-side sensor; then press START.</source>
        <translation>이송부가 걸림 없이 움직이는지, 공압과 양품 쪽 센서를 확인한 후 시작을 누르십시오.</translation>
    </message>
    <message>
        <source>The PASS tube holds as many devices as the tube length (T/L).</source>
        <translation>양품 튜브에 튜브 길이(T/L)만큼 디바이스가 찼습니다.</translation>
    </message>
    <message>
        <source>Replace the PASS tube with an empty one (its count starts again at 0), then press START.</source>
        <translation>양품 튜브를 빈 튜브로 바꾼 후(수량은 0부터 다시 셉니다) 시작을 누르십시오.</translation>
    </message>
    <message>
        <source>The FAIL tube holds as many devices as the tube length (T/L).</source>
        <translation>불량 튜브에 튜브 길이(T/L)만큼 디바이스가 찼습니다.</translation>
    </message>
    <message>
        <source>Replace the FAIL tube with an empty one (its count starts again at 0), then press START.</source>
        <translation>불량 튜브를 빈 튜브로 바꾼 후(수량은 0부터 다시 셉니다) 시작을 누르십시오.</translation>
    </message>
    <message>
        <source>No tube is in place at the PASS side: its tube sensor sees none.</source>
        <translation>양품 쪽에 튜브가 없습니다. 튜브 센서에 튜브가 감지되지 않습니다.</translation>
    </message>
    <message>
        <source>Put an empty tube at the PASS side, firmly in its holder; then press START.</source>
        <translation>양품 쪽 홀더에 빈 튜브를 단단히 끼운 후 시작을 누르십시오.</translation>
    </message>
    <message>
        <source>No tube is in place at the FAIL side: its tube sensor sees none.</source>
        <translation>불량 쪽에 튜브가 없습니다. 튜브 센서에 튜브가 감지되지 않습니다.</translation>
    </message>
    <message>
        <source>Put an empty tube at the FAIL side, firmly in its holder; then press START.</source>
        <translation>불량 쪽 홀더에 빈 튜브를 단단히 끼운 후 시작을 누르십시오.</translation>
    </message>
    <message>
        <source>After the release a device still sits at the egress sensor: it is jammed at the tube&apos;s entrance.</source>
        <translation>릴리즈 후에도 배출 센서에 디바이스가 있습니다. 튜브 입구에 걸려 있습니다.</translation>
    </message>
    <message>
        <source>Free the device at the egress and check that the tube is not full or askew; then press START.</source>
        <translation>배출구의 디바이스를 빼내고 튜브가 차거나 비뚤어지지 않았는지 확인한 후 시작을 누르십시오.</translation>
    </message>
    <message>
        <source>The device was released, but the egress sensor did not see it fall into the tube.</source>
        <translation>디바이스를 내보냈지만 배출 센서가 튜브로 떨어지는 것을 감지하지 못했습니다.</translation>
    </message>
    <message>
        <source>Make sure the device is in its tube (put it there if it fell beside it) and clean the egress sensor; then press START, which counts it.</source>
        <translation>디바이스가 튜브 안에 있는지 확인하고(밖에 떨어졌으면 넣으십시오) 배출 센서를 닦은 후 시작을 누르십시오. 그 디바이스도 수량에 들어갑니다.</translation>
    </message>
    <message>
        <source>Machine</source>
        <translation>장비</translation>
    </message>
    <message>
        <source>START was refused: the EMER. switch at the left side of the machine is pressed.</source>
        <translation>시작할 수 없습니다. 장비 왼쪽의 비상정지 스위치가 눌려 있습니다.</translation>
    </message>
    <message>
        <source>Make sure nobody works at the machine, release the EMER. switch, then press RUN or START.</source>
        <translation>장비에서 작업하는 사람이 없는지 확인하고 비상정지 스위치를 푼 후 운전 또는 시작을 누르십시오.</translation>
    </message>
    <message>
        <source>START was refused: the EMERGENCY button on this screen is pressed in.</source>
        <translation>시작할 수 없습니다. 이 화면의 비상정지 버튼이 눌려 있습니다.</translation>
    </message>
    <message>
        <source>Press the EMERGENCY button once to release it, then press START.</source>
        <translation>비상정지 버튼을 한 번 눌러 푼 후 시작을 누르십시오.</translation>
    </message>
    <message>
        <source>The handler was stopped by EMERGENCY: the button on the screen, its key or the EMER. switch.</source>
        <translation>비상정지로 핸들러가 멈췄습니다(화면의 버튼, 단축키 또는 비상정지 스위치).</translation>
    </message>
    <message>
        <source>Remove the danger, release the EMER. switch or the EMERGENCY button, then press RUN or START: the handler goes on where it stopped.</source>
        <translation>위험 요소를 없애고 비상정지 스위치나 비상정지 버튼을 푼 후 운전 또는 시작을 누르십시오. 멈춘 곳부터 계속합니다.</translation>
    </message>
    <message>
        <source>The egress sensor was covered for a second: devices are backing up at the entrance of an output tube.</source>
        <translation>배출 센서가 1초 동안 가려져 있었습니다. 배출 튜브 입구에 디바이스가 밀려 있습니다.</translation>
    </message>
    <message>
        <source>Replace the full or blocked output tube and clear the devices at the egress; then press START.</source>
        <translation>차거나 막힌 배출 튜브를 바꾸고 배출구의 디바이스를 치운 후 시작을 누르십시오.</translation>
    </message>
    <message>
        <source>Programmer</source>
        <translation>프로그래머</translation>
    </message>
    <message>
        <source>The programmer gave no result within the PGM timeout. The device is counted as failed and goes to the FAIL tube; the handler goes on.</source>
        <translation>프로그래머가 PGM 제한 시간 안에 결과를 주지 않았습니다. 그 디바이스는 불량으로 세어 불량 튜브로 가고, 핸들러는 계속합니다.</translation>
    </message>
    <message>
        <source>Nothing for a single one. When it repeats, check the programmer and PG4UW, and ask a supervisor about the PGM timeout.</source>
        <translation>한 번이면 조치할 것이 없습니다. 반복되면 프로그래머와 PG4UW를 확인하고 PGM 제한 시간에 대해 관리자에게 문의하십시오.</translation>
    </message>
    <message>
        <source>The programmer timed out for that many devices in a row (the number in the line).</source>
        <translation>프로그래머가 연속으로 그 수만큼(줄에 나온 숫자) 디바이스에서 시간 초과되었습니다.</translation>
    </message>
    <message>
        <source>Check the programmer: its power, its cable and PG4UW&apos;s window for a message. Then press START to go on.</source>
        <translation>프로그래머의 전원, 케이블, PG4UW 창의 메시지를 확인하십시오. 그다음 시작을 누르면 계속합니다.</translation>
    </message>
    <message>
        <source>That many devices in a row failed: the socket (ZIF) may be worn or dirty, or the devices do not suit the project.</source>
        <translation>연속으로 그 수만큼 디바이스가 불량입니다. 소켓(ZIF)이 닳았거나 더럽거나, 디바이스가 프로젝트에 맞지 않을 수 있습니다.</translation>
    </message>
    <message>
        <source>Check the devices&apos; type against the project and the socket&apos;s contacts; clean or change the socket. Then press START.</source>
        <translation>디바이스 종류가 프로젝트와 맞는지, 소켓 접점을 확인하고 소켓을 닦거나 바꾸십시오. 그다음 시작을 누르십시오.</translation>
    </message>
    <message>
        <source>PG4UW did not take up the start of programming, five times in a row.</source>
        <translation>PG4UW가 프로그래밍 시작을 연속 5번 받지 않았습니다.</translation>
    </message>
    <message>
        <source>Check that PG4UW runs and is connected (View &gt; PG4UW &gt; Connect PG4UW; the PG link lamp lit), then press START.</source>
        <translation>PG4UW가 실행 중이고 연결되어 있는지 확인한 후(보기 &gt; PG4UW &gt; PG4UW 연결, PG 연결 램프 켜짐) 시작을 누르십시오.</translation>
    </message>
    <message>
        <source>Serial line</source>
        <translation>시리얼 통신</translation>
    </message>
    <message>
        <source>The programmer refused the program command on the serial line seven times in a row; the device is counted as failed.</source>
        <translation>프로그래머가 시리얼 통신의 프로그램 명령을 연속 7번 거부했습니다. 그 디바이스는 불량으로 셉니다.</translation>
    </message>
    <message>
        <source>Check that the programmer at the serial line is ready and shows no error, then press START.</source>
        <translation>시리얼 통신에 연결된 프로그래머가 준비되어 있고 오류가 없는지 확인한 후 시작을 누르십시오.</translation>
    </message>
    <message>
        <source>The programmer did not answer on the serial line, five times in a row.</source>
        <translation>프로그래머가 시리얼 통신에서 연속 5번 응답하지 않았습니다.</translation>
    </message>
    <message>
        <source>Check the serial cable and that the programmer is on (a supervisor checks the port in Handler &gt; General options). Then press START.</source>
        <translation>시리얼 케이블과 프로그래머 전원을 확인하십시오(포트는 관리자가 핸들러 &gt; 일반 옵션에서 확인합니다). 그다음 시작을 누르십시오.</translation>
    </message>
</context>
<context>
    <name>ButtonArt</name>
    <message>
        <source>APPLY</source>
        <translation>적용</translation>
    </message>
    <message>
        <source>APPLIED</source>
        <translation>적용됨</translation>
    </message>
    <message>
        <source>DELETE</source>
        <translation>삭제</translation>
    </message>
    <message>
        <source>CLOSE</source>
        <translation>닫기</translation>
    </message>
    <message>
        <source>UPDATE</source>
        <translation>변경</translation>
    </message>
</context>
<context>
    <name>CLed</name>
    <message>
        <source>on</source>
        <translation>켜짐</translation>
    </message>
    <message>
        <source>dim</source>
        <translation>흐림</translation>
    </message>
    <message>
        <source>off</source>
        <translation>꺼짐</translation>
    </message>
</context>
<context>
    <name>CMainFrame</name>
    <message>
        <source>&amp;File</source>
        <translation>파일(&amp;F)</translation>
    </message>
    <message>
        <source>Load &amp;Project...</source>
        <translation>프로젝트 불러오기(&amp;P)...</translation>
    </message>
    <message>
        <source>Work &amp;report...</source>
        <translation>작업 보고서(&amp;R)...</translation>
    </message>
    <message>
        <source>H&amp;andler</source>
        <translation>핸들러(&amp;A)</translation>
    </message>
    <message>
        <source>General &amp;options...	Alt+S</source>
        <translation>일반 옵션(&amp;O)...	Alt+S</translation>
    </message>
    <message>
        <source>&amp;Setup...	Alt+L</source>
        <translation>설정(&amp;S)...	Alt+L</translation>
    </message>
    <message>
        <source>&amp;Manual &amp;&amp; I/O...	Alt+T</source>
        <translation>수동 &amp;&amp; I/O(&amp;M)...	Alt+T</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>리셋</translation>
    </message>
    <message>
        <source>&amp;Programmer</source>
        <translation>프로그래머(&amp;P)</translation>
    </message>
    <message>
        <source>&amp;Handler</source>
        <translation>핸들러(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>보기(&amp;V)</translation>
    </message>
    <message>
        <source>&amp;Show PG4UW</source>
        <translation>PG4UW 표시(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;Hide PG4UW</source>
        <translation>PG4UW 숨기기(&amp;H)</translation>
    </message>
    <message>
        <source>PG4UW</source>
        <translation>PG4UW</translation>
    </message>
    <message>
        <source>&amp;Connect PG4UW</source>
        <translation>PG4UW 연결(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Disconnect PG4UW</source>
        <translation>PG4UW 연결 해제(&amp;D)</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>정보(&amp;A)</translation>
    </message>
    <message>
        <source>Standard</source>
        <translation>표준</translation>
    </message>
    <message>
        <source>Load project</source>
        <translation>프로젝트 불러오기</translation>
    </message>
    <message>
        <source>Tube length and target setup</source>
        <translation>튜브 길이 및 목표 수량 설정</translation>
    </message>
    <message>
        <source>Work report</source>
        <translation>작업 보고서</translation>
    </message>
    <message>
        <source>Manual I/O</source>
        <translation>수동 I/O</translation>
    </message>
    <message>
        <source>General options</source>
        <translation>일반 옵션</translation>
    </message>
    <message>
        <source>About</source>
        <translation>정보</translation>
    </message>
</context>
<context>
    <name>CManualIoDlg</name>
    <message>
        <source>%1 sensor</source>
        <translation>%1 센서</translation>
    </message>
    <message>
        <source>INPUT</source>
        <translation>투입</translation>
    </message>
    <message>
        <source>HOME</source>
        <translation>원점</translation>
    </message>
    <message>
        <source>MARKER</source>
        <translation>마커</translation>
    </message>
    <message>
        <source>SLIDER</source>
        <translation>슬라이더</translation>
    </message>
    <message>
        <source>LADE</source>
        <translation>레이드</translation>
    </message>
    <message>
        <source>RELEASE</source>
        <translation>릴리즈</translation>
    </message>
    <message>
        <source>GRIPPER</source>
        <translation>그리퍼</translation>
    </message>
    <message>
        <source>VFON</source>
        <translation>진동 공급</translation>
    </message>
    <message>
        <source>LAMP 1</source>
        <translation>램프 1</translation>
    </message>
    <message>
        <source>LAMP 2</source>
        <translation>램프 2</translation>
    </message>
    <message>
        <source>VIBRATOR</source>
        <translation>진동기</translation>
    </message>
    <message>
        <source>R-TRANSFER</source>
        <translation>우측 이송</translation>
    </message>
    <message>
        <source>L-TRANSFER</source>
        <translation>좌측 이송</translation>
    </message>
    <message>
        <source>SBLOWER</source>
        <translation>블로워</translation>
    </message>
    <message>
        <source>BUZZER</source>
        <translation>부저</translation>
    </message>
    <message>
        <source>PGM RESET</source>
        <translation>프로그래머 리셋</translation>
    </message>
    <message>
        <source>END</source>
        <translation>종료</translation>
    </message>
    <message>
        <source>MANUAL</source>
        <translation>수동 조작</translation>
    </message>
    <message>
        <source>Cylinder Control</source>
        <translation>실린더 제어</translation>
    </message>
    <message>
        <source>Tower Lamp</source>
        <translation>경광등</translation>
    </message>
    <message>
        <source>SW Input</source>
        <translation>스위치 입력</translation>
    </message>
    <message>
        <source>RUN</source>
        <translation>운전</translation>
    </message>
    <message>
        <source>EMER.</source>
        <translation>비상정지</translation>
    </message>
    <message>
        <source>INPUT/HOME</source>
        <translation>투입/원점</translation>
    </message>
    <message>
        <source>Fiver Sensor</source>
        <translation>광센서</translation>
    </message>
    <message>
        <source>QUEUE</source>
        <translation>대기</translation>
    </message>
    <message>
        <source>INGRESS</source>
        <translation>진입</translation>
    </message>
    <message>
        <source>EGRESS</source>
        <translation>배출</translation>
    </message>
    <message>
        <source>Tube Sensor</source>
        <translation>튜브 센서</translation>
    </message>
    <message>
        <source>PASS</source>
        <translation>양품</translation>
    </message>
    <message>
        <source>FAIL</source>
        <translation>불량</translation>
    </message>
    <message>
        <source>RESERVE</source>
        <translation>예비</translation>
    </message>
</context>
<context>
    <name>CProgressBar</name>
    <message>
        <source>not in use</source>
        <translation>사용 안 함</translation>
    </message>
    <message>
        <source>inactive</source>
        <translation>비활성</translation>
    </message>
    <message>
        <source>%1 of %2, full</source>
        <translation>%1 / %2, 가득 참</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 / %2</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>준비</translation>
    </message>
</context>
<context>
    <name>CTubeDlg</name>
    <message>
        <source>Tube length &amp; Target</source>
        <translation>튜브 길이 및 목표</translation>
    </message>
    <message>
        <source>&amp;Count down</source>
        <translation>카운트다운(&amp;C)</translation>
    </message>
    <message>
        <source>Tube</source>
        <translation>튜브</translation>
    </message>
    <message>
        <source>Target</source>
        <translation>목표</translation>
    </message>
    <message>
        <source>&amp;Update</source>
        <translation>변경(&amp;U)</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>닫기(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Length</source>
        <translation>길이(&amp;L)</translation>
    </message>
    <message>
        <source>&amp;Pass</source>
        <translation>양품(&amp;P)</translation>
    </message>
    <message>
        <source>&amp;Failure</source>
        <translation>불량(&amp;F)</translation>
    </message>
</context>
<context>
    <name>CWorkProjectDlg</name>
    <message>
        <source>Project dialog</source>
        <translation>프로젝트</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>열기(&amp;O)...</translation>
    </message>
    <message>
        <source>&amp;Repeat</source>
        <translation>반복(&amp;R)</translation>
    </message>
    <message>
        <source>&amp;Filter</source>
        <translation>필터(&amp;F)</translation>
    </message>
    <message>
        <source>folder :</source>
        <translation>폴더 :</translation>
    </message>
    <message>
        <source>list</source>
        <translation>목록</translation>
    </message>
    <message>
        <source>log</source>
        <translation>로그</translation>
    </message>
    <message>
        <source>Operation</source>
        <translation>동작</translation>
    </message>
    <message>
        <source>T/L</source>
        <translation>T/L</translation>
    </message>
    <message>
        <source>File format</source>
        <translation>파일 형식</translation>
    </message>
    <message>
        <source>file ext.</source>
        <translation>확장자</translation>
    </message>
    <message>
        <source>eProject</source>
        <translation>프로젝트</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>크기</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>날짜</translation>
    </message>
    <message>
        <source>&amp;Apply</source>
        <translation>적용(&amp;A)</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>삭제(&amp;D)</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>닫기(&amp;C)</translation>
    </message>
</context>
<context>
    <name>CZorvView</name>
    <message>
        <source>Log</source>
        <translation>로그</translation>
    </message>
    <message>
        <source>Project :</source>
        <translation>프로젝트 :</translation>
    </message>
    <message>
        <source>Device :</source>
        <translation>디바이스 :</translation>
    </message>
    <message>
        <source>Checksum :</source>
        <translation>체크섬 :</translation>
    </message>
    <message>
        <source>T/L :</source>
        <translation>T/L :</translation>
    </message>
    <message>
        <source>Target :</source>
        <translation>목표 :</translation>
    </message>
    <message>
        <source>Work time :</source>
        <translation>작업 시간 :</translation>
    </message>
    <message>
        <source>PG link</source>
        <translation>PG 연결</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>시리얼</translation>
    </message>
    <message>
        <source>LAMP 2</source>
        <translation>램프 2</translation>
    </message>
    <message>
        <source>LAMP 1</source>
        <translation>램프 1</translation>
    </message>
    <message>
        <source>Success :</source>
        <translation>양품 :</translation>
    </message>
    <message>
        <source>Failure :</source>
        <translation>불량 :</translation>
    </message>
    <message>
        <source>Socket</source>
        <translation>소켓</translation>
    </message>
    <message>
        <source>PASS tube</source>
        <translation>양품 튜브</translation>
    </message>
    <message>
        <source>FAIL tube</source>
        <translation>불량 튜브</translation>
    </message>
    <message>
        <source>PASS</source>
        <translation>양품</translation>
    </message>
    <message>
        <source>FAIL</source>
        <translation>불량</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>시작</translation>
    </message>
    <message>
        <source>PRJ</source>
        <translation>프로젝트</translation>
    </message>
    <message>
        <source>Cycle End</source>
        <translation>사이클 종료</translation>
    </message>
    <message>
        <source>Tube End</source>
        <translation>튜브 끝</translation>
    </message>
    <message>
        <source>Input / Home</source>
        <translation>투입 / 원점</translation>
    </message>
    <message>
        <source>Emergency</source>
        <translation>비상정지</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>종료(&amp;X)</translation>
    </message>
    <message>
        <source>inserted</source>
        <translation>삽입됨</translation>
    </message>
    <message>
        <source>programming</source>
        <translation>프로그래밍 중</translation>
    </message>
    <message>
        <source>pass</source>
        <translation>양품</translation>
    </message>
    <message>
        <source>fail</source>
        <translation>불량</translation>
    </message>
    <message>
        <source>empty</source>
        <translation>비어 있음</translation>
    </message>
</context>
<context>
    <name>ConsoleKeys</name>
    <message>
        <source>&amp;Help</source>
        <translation>도움말(&amp;H)</translation>
    </message>
    <message>
        <source>START / PAUSE</source>
        <translation>시작 / 일시정지</translation>
    </message>
    <message>
        <source>Starts the run, pauses it, and goes on after a pause or an alarm</source>
        <translation>운전을 시작하거나 일시정지하고, 일시정지나 알람 후 계속합니다</translation>
    </message>
    <message>
        <source>CYCLE END</source>
        <translation>사이클 종료</translation>
    </message>
    <message>
        <source>Ends the run once the devices under way are out; again takes it back</source>
        <translation>진행 중인 디바이스가 나오면 운전을 끝냅니다. 다시 누르면 취소합니다</translation>
    </message>
    <message>
        <source>TUBE END</source>
        <translation>튜브 끝</translation>
    </message>
    <message>
        <source>Ends the run once the input tube is used up; again takes it back</source>
        <translation>투입 튜브를 다 쓰면 운전을 끝냅니다. 다시 누르면 취소합니다</translation>
    </message>
    <message>
        <source>INPUT / HOME</source>
        <translation>투입 / 원점</translation>
    </message>
    <message>
        <source>Moves the input cylinder to its other side</source>
        <translation>투입 실린더를 반대쪽으로 옮깁니다</translation>
    </message>
    <message>
        <source>PRJ</source>
        <translation>프로젝트</translation>
    </message>
    <message>
        <source>Chooses the work project</source>
        <translation>작업 프로젝트를 고릅니다</translation>
    </message>
    <message>
        <source>EMERGENCY</source>
        <translation>비상정지</translation>
    </message>
    <message>
        <source>Stops the handler at once, as the EMERGENCY button and the machine&apos;s EMER. switch do</source>
        <translation>비상정지 버튼이나 장비의 비상정지 스위치처럼 핸들러를 즉시 멈춥니다</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>도움말</translation>
    </message>
    <message>
        <source>This window: the alarms with their cause and remedy, and the keys</source>
        <translation>이 창: 알람의 원인과 조치, 그리고 키</translation>
    </message>
    <message>
        <source>EXIT</source>
        <translation>종료</translation>
    </message>
    <message>
        <source>Ends the program (not while the handler runs)</source>
        <translation>프로그램을 끝냅니다(핸들러 운전 중에는 안 됨)</translation>
    </message>
    <message>
        <source>Handler &gt; General options...</source>
        <translation>핸들러 &gt; 일반 옵션...</translation>
    </message>
    <message>
        <source>The general options (not while the handler runs)</source>
        <translation>일반 옵션(핸들러 운전 중에는 안 됨)</translation>
    </message>
    <message>
        <source>Handler &gt; Setup...</source>
        <translation>핸들러 &gt; 설정...</translation>
    </message>
    <message>
        <source>The tube length and the target (not while the handler runs)</source>
        <translation>튜브 길이와 목표 수량(핸들러 운전 중에는 안 됨)</translation>
    </message>
    <message>
        <source>Handler &gt; Manual &amp; I/O...</source>
        <translation>핸들러 &gt; 수동 &amp; I/O...</translation>
    </message>
    <message>
        <source>The outputs by hand (not while the handler runs)</source>
        <translation>출력을 손으로 조작(핸들러 운전 중에는 안 됨)</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
</context>
<context>
    <name>ConsoleTexts</name>
    <message>
        <source>Kolvar7100 control software</source>
        <translation>Kolvar7100 제어 소프트웨어</translation>
    </message>
    <message>
        <source>Admin.</source>
        <translation>관리자</translation>
    </message>
    <message>
        <source>Worker</source>
        <translation>작업자</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>준비</translation>
    </message>
    <message>
        <source>Programming</source>
        <translation>프로그래밍</translation>
    </message>
    <message>
        <source>SIMULATED MACHINE - no I/O card ([IO] Driver=sim)</source>
        <translation>시뮬레이션 장비 - I/O 카드 없음 ([IO] Driver=sim)</translation>
    </message>
    <message>
        <source>WORK REPORT BEHIND - retrying</source>
        <translation>작업 보고서 기록 지연 - 다시 시도 중</translation>
    </message>
    <message>
        <source>No I/O card - the handler cannot start (see the log)</source>
        <translation>I/O 카드 없음 - 핸들러를 시작할 수 없습니다(로그 참조)</translation>
    </message>
    <message>
        <source>DEVICE JOURNAL NOT WRITING</source>
        <translation>디바이스 저널 기록 안 됨</translation>
    </message>
    <message>
        <source>%1 - [%2 / %3 (%4)]</source>
        <translation>%1 - [%2 / %3 (%4)]</translation>
    </message>
    <message>
        <source>Run %1</source>
        <translation>운전 %1개</translation>
    </message>
    <message>
        <source>%1 /h</source>
        <translation>%1 /h</translation>
    </message>
    <message>
        <source>last %1: %2 /h</source>
        <translation>최근 %1개: %2 /h</translation>
    </message>
    <message>
        <source>target %1</source>
        <translation>목표까지 %1</translation>
    </message>
    <message>
        <source>Socket worn out %1/%2</source>
        <translation>소켓 수명 다함 %1/%2</translation>
    </message>
    <message>
        <source>Socket %1 % worn</source>
        <translation>소켓 마모 %1 %</translation>
    </message>
    <message>
        <source>PASS full %1/%2</source>
        <translation>양품 튜브 가득 참 %1/%2</translation>
    </message>
    <message>
        <source>PASS nearly full %1/%2</source>
        <translation>양품 튜브 거의 참 %1/%2</translation>
    </message>
    <message>
        <source>FAIL full %1/%2</source>
        <translation>불량 튜브 가득 참 %1/%2</translation>
    </message>
    <message>
        <source>FAIL nearly full %1/%2</source>
        <translation>불량 튜브 거의 참 %1/%2</translation>
    </message>
    <message>
        <source>Input nearly empty %1/%2</source>
        <translation>투입 튜브 거의 빔 %1/%2</translation>
    </message>
    <message>
        <source>JOURNAL DISK LOW - %1 MB left</source>
        <translation>저널 디스크 부족 - %1 MB 남음</translation>
    </message>
    <message>
        <source>%1 %</source>
        <translation>%1 %</translation>
    </message>
</context>
<context>
    <name>DevicesDialog</name>
    <message>
        <source>Devices</source>
        <translation>디바이스</translation>
    </message>
    <message>
        <source>Serial &amp;number or device name:</source>
        <translation>시리얼 번호 또는 디바이스 이름(&amp;N):</translation>
    </message>
    <message>
        <source>  —  %1 devices, %2 passed, %3 failed</source>
        <translation>  —  디바이스 %1개, 양품 %2개, 불량 %3개</translation>
    </message>
    <message>
        <source>Save CSV</source>
        <translation>CSV 저장</translation>
    </message>
    <message>
        <source>CSV, UTF-8 (*.csv);;All files (*.*)</source>
        <translation>CSV, UTF-8 (*.csv);;모든 파일 (*.*)</translation>
    </message>
</context>
<context>
    <name>GeneralPage</name>
    <message>
        <source>Operation</source>
        <translation>동작</translation>
    </message>
    <message>
        <source>Communication</source>
        <translation>통신</translation>
    </message>
    <message>
        <source>Remote Control</source>
        <translation>원격 제어</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>시리얼</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>포트</translation>
    </message>
    <message>
        <source>Addr</source>
        <translation>주소</translation>
    </message>
    <message>
        <source>Remote &amp;&amp; Serial</source>
        <translation>원격 &amp;&amp; 시리얼</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>작업</translation>
    </message>
    <message>
        <source>Verify</source>
        <translation>검증</translation>
    </message>
    <message>
        <source>Program</source>
        <translation>프로그램</translation>
    </message>
    <message>
        <source>Erase</source>
        <translation>소거</translation>
    </message>
    <message>
        <source>Handler</source>
        <translation>핸들러</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>저장(&amp;S)</translation>
    </message>
    <message>
        <source>Alarm queuess.</source>
        <translation>투입 대기 알람</translation>
    </message>
    <message>
        <source>Skip program</source>
        <translation>프로그램 생략</translation>
    </message>
    <message>
        <source>Enable pilot mode</source>
        <translation>시험 운전 모드</translation>
    </message>
    <message>
        <source>Skip blower</source>
        <translation>블로워 생략</translation>
    </message>
    <message>
        <source>Uncheck Egress.</source>
        <translation>배출 확인 안 함</translation>
    </message>
    <message>
        <source>Check Overflow Zif</source>
        <translation>소켓 넘침 확인</translation>
    </message>
    <message>
        <source>Exec pg4uw</source>
        <translation>pg4uw 실행</translation>
    </message>
    <message>
        <source>Voice</source>
        <translation>음성</translation>
    </message>
    <message>
        <source>Making</source>
        <translation>마킹</translation>
    </message>
    <message>
        <source>Vibrator</source>
        <translation>진동기</translation>
    </message>
    <message>
        <source>Lock home S/W</source>
        <translation>원점 스위치 잠금</translation>
    </message>
    <message>
        <source>Fast hand-off</source>
        <translation>빠른 인계</translation>
    </message>
</context>
<context>
    <name>HelpWindow</name>
    <message>
        <source>Alarms</source>
        <translation>알람</translation>
    </message>
    <message>
        <source>Keys</source>
        <translation>키</translation>
    </message>
    <message>
        <source>ZorvCons Help</source>
        <translation>ZorvCons 도움말</translation>
    </message>
    <message>
        <source>Help topics</source>
        <translation>도움말 항목</translation>
    </message>
    <message>
        <source>Where</source>
        <translation>위치</translation>
    </message>
    <message>
        <source>Alarm (as in the log)</source>
        <translation>알람 (로그 표시 그대로)</translation>
    </message>
    <message>
        <source>Cause</source>
        <translation>원인</translation>
    </message>
    <message>
        <source>What to do</source>
        <translation>조치</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>키</translation>
    </message>
    <message>
        <source>Button or entry</source>
        <translation>버튼 또는 메뉴</translation>
    </message>
    <message>
        <source>What it does</source>
        <translation>기능</translation>
    </message>
    <message>
        <source>&amp;Alarms</source>
        <translation>알람(&amp;A)</translation>
    </message>
    <message>
        <source>&amp;Keys</source>
        <translation>키(&amp;K)</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>닫기</translation>
    </message>
</context>
<context>
    <name>IoTraceView</name>
    <message>
        <source>Alarm trace</source>
        <translation>알람 추적</translation>
    </message>
    <message>
        <source>Zoom out (-)</source>
        <translation>축소 (-)</translation>
    </message>
    <message>
        <source>Zoom in (+)</source>
        <translation>확대 (+)</translation>
    </message>
    <message>
        <source>&amp;Fit</source>
        <translation>전체(&amp;F)</translation>
    </message>
    <message>
        <source>The whole trace</source>
        <translation>추적 전체</translation>
    </message>
    <message>
        <source>&amp;Alarm</source>
        <translation>알람(&amp;A)</translation>
    </message>
    <message>
        <source>Back to the alarm</source>
        <translation>알람 위치로</translation>
    </message>
    <message>
        <source>Timing diagram</source>
        <translation>타이밍 다이어그램</translation>
    </message>
    <message>
        <source>Alarm trace - </source>
        <translation>알람 추적 - </translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 / %2</translation>
    </message>
    <message>
        <source>&amp;Alarm trace...</source>
        <translation>알람 추적(&amp;A)...</translation>
    </message>
    <message>
        <source>Alarm traces (*.iotrace)</source>
        <translation>알람 추적 (*.iotrace)</translation>
    </message>
    <message>
        <source>The alarm trace cannot be read:

%1</source>
        <translation>알람 추적 파일을 읽을 수 없습니다:

%1</translation>
    </message>
</context>
<context>
    <name>LoginDialog</name>
    <message>
        <source>Login</source>
        <translation>로그인</translation>
    </message>
    <message>
        <source>Id</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Pass</source>
        <translation>암호</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>확인(&amp;O)</translation>
    </message>
    <message>
        <source>&amp;CANCEL</source>
        <translation>취소(&amp;C)</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>알림</translation>
    </message>
    <message>
        <source>Member ID : %1 
 &gt; The ID is unregistered.</source>
        <translation>사용자 ID : %1 
 &gt; 등록되지 않은 ID입니다.</translation>
    </message>
    <message>
        <source>Member ID : %1 
 &gt; Invalid password.</source>
        <translation>사용자 ID : %1 
 &gt; 암호가 틀렸습니다.</translation>
    </message>
    <message>
        <source>Input id and password</source>
        <translation>ID와 암호를 입력하십시오</translation>
    </message>
</context>
<context>
    <name>MachineView</name>
    <message>
        <source>out %1 %2</source>
        <translation>출력 %1 %2</translation>
    </message>
    <message>
        <source>in %1 %2</source>
        <translation>입력 %1 %2</translation>
    </message>
    <message>
        <source>Kolvar7100 - simulated machine</source>
        <translation>Kolvar7100 - 시뮬레이션 장비</translation>
    </message>
    <message>
        <source>time %1 s   |   devices made %2, marked %3   |   blower pulses %4, slider strokes %5%6</source>
        <translation>시간 %1 초   |   디바이스 생성 %2, 마킹 %3   |   블로워 %4회, 슬라이더 %5회%6</translation>
    </message>
    <message>
        <source>   |   STOPPED</source>
        <translation>   |   정지</translation>
    </message>
    <message>
        <source>INPUT TUBE</source>
        <translation>투입 튜브</translation>
    </message>
    <message>
        <source>%1 device</source>
        <translation>디바이스 %1개</translation>
    </message>
    <message>
        <source>%1 devices</source>
        <translation>디바이스 %1개</translation>
    </message>
    <message>
        <source>(%1 shown)</source>
        <translation>(%1개 표시)</translation>
    </message>
    <message>
        <source>INPUT CYLINDER</source>
        <translation>투입 실린더</translation>
    </message>
    <message>
        <source>: to the input side</source>
        <translation>: 투입 쪽으로</translation>
    </message>
    <message>
        <source>: home</source>
        <translation>: 원점</translation>
    </message>
    <message>
        <source>at the input side: the next</source>
        <translation>투입 쪽: 다음</translation>
    </message>
    <message>
        <source>home: the tube is closed</source>
        <translation>원점: 튜브 닫힘</translation>
    </message>
    <message>
        <source>moving...</source>
        <translation>이동 중...</translation>
    </message>
    <message>
        <source>device drops to the queue</source>
        <translation>디바이스가 대기로 떨어짐</translation>
    </message>
    <message>
        <source>SLIDER</source>
        <translation>슬라이더</translation>
    </message>
    <message>
        <source>feed miss!</source>
        <translation>공급 실패!</translation>
    </message>
    <message>
        <source>double feed!</source>
        <translation>이중 공급!</translation>
    </message>
    <message>
        <source>LADE (socket)</source>
        <translation>레이드 (소켓)</translation>
    </message>
    <message>
        <source>: socket closed</source>
        <translation>: 소켓 닫힘</translation>
    </message>
    <message>
        <source>gripper closed</source>
        <translation>그리퍼 닫힘</translation>
    </message>
    <message>
        <source>gripper open</source>
        <translation>그리퍼 열림</translation>
    </message>
    <message>
        <source>gripper moving...</source>
        <translation>그리퍼 이동 중...</translation>
    </message>
    <message>
        <source>LADE CYLINDER</source>
        <translation>레이드 실린더</translation>
    </message>
    <message>
        <source>: push down</source>
        <translation>: 내려 누름</translation>
    </message>
    <message>
        <source>BLOWER</source>
        <translation>블로워</translation>
    </message>
    <message>
        <source>device stuck for good!</source>
        <translation>디바이스 완전히 걸림!</translation>
    </message>
    <message>
        <source>device stuck: %1 blow(s)</source>
        <translation>디바이스 걸림: %1회 블로우</translation>
    </message>
    <message>
        <source>TRANSFER</source>
        <translation>이송부</translation>
    </message>
    <message>
        <source>: to the pass side</source>
        <translation>: 양품 쪽으로</translation>
    </message>
    <message>
        <source>: to the fail side</source>
        <translation>: 불량 쪽으로</translation>
    </message>
    <message>
        <source>stalls!</source>
        <translation>멈춤!</translation>
    </message>
    <message>
        <source>RELEASE</source>
        <translation>릴리즈</translation>
    </message>
    <message>
        <source>: drops into the tube</source>
        <translation>: 튜브로 떨어뜨림</translation>
    </message>
    <message>
        <source>MARKER</source>
        <translation>마커</translation>
    </message>
    <message>
        <source>  (jam!)</source>
        <translation>  (걸림!)</translation>
    </message>
    <message>
        <source>falls unseen!</source>
        <translation>감지 없이 떨어짐!</translation>
    </message>
    <message>
        <source>hand over the sensor!</source>
        <translation>센서 가림!</translation>
    </message>
    <message>
        <source>PASS TUBE</source>
        <translation>양품 튜브</translation>
    </message>
    <message>
        <source>FAIL TUBE</source>
        <translation>불량 튜브</translation>
    </message>
    <message>
        <source>Floor: %1 device dropped</source>
        <translation>바닥: 디바이스 %1개 떨어짐</translation>
    </message>
    <message>
        <source>Floor: %1 devices dropped</source>
        <translation>바닥: 디바이스 %1개 떨어짐</translation>
    </message>
    <message>
        <source>Taken out (tubes emptied): %1</source>
        <translation>꺼냄 (튜브 비움): %1</translation>
    </message>
    <message>
        <source>taken away</source>
        <translation>빠짐</translation>
    </message>
    <message>
        <source>%1 / %2 devices</source>
        <translation>디바이스 %1 / %2</translation>
    </message>
    <message>
        <source>lit: no tube in place</source>
        <translation>켜짐: 튜브 없음</translation>
    </message>
    <message>
        <source>TOWER LAMPS</source>
        <translation>경광등</translation>
    </message>
    <message>
        <source>VIBRATOR %1</source>
        <translation>진동기 %1</translation>
    </message>
    <message>
        <source>on</source>
        <translation>켜짐</translation>
    </message>
    <message>
        <source>off</source>
        <translation>꺼짐</translation>
    </message>
    <message>
        <source>VFON %1</source>
        <translation>진동 공급 %1</translation>
    </message>
    <message>
        <source>OUTPUTS (on)</source>
        <translation>출력 (켜짐)</translation>
    </message>
    <message>
        <source>INPUTS (active)</source>
        <translation>입력 (감지)</translation>
    </message>
    <message>
        <source>KEY</source>
        <translation>범례</translation>
    </message>
    <message>
        <source>sees / pressed</source>
        <translation>감지 / 눌림</translation>
    </message>
    <message>
        <source>valve on</source>
        <translation>밸브 켜짐</translation>
    </message>
    <message>
        <source>device, marked</source>
        <translation>디바이스, 마킹됨</translation>
    </message>
    <message>
        <source>INPUT</source>
        <translation>투입</translation>
    </message>
    <message>
        <source>HOME</source>
        <translation>원점</translation>
    </message>
    <message>
        <source>LADE</source>
        <translation>레이드</translation>
    </message>
    <message>
        <source>GRIPPER</source>
        <translation>그리퍼</translation>
    </message>
    <message>
        <source>VFON</source>
        <translation>진동 공급</translation>
    </message>
    <message>
        <source>LAMP 1</source>
        <translation>램프 1</translation>
    </message>
    <message>
        <source>LAMP 2</source>
        <translation>램프 2</translation>
    </message>
    <message>
        <source>VIBRATOR</source>
        <translation>진동기</translation>
    </message>
    <message>
        <source>R-TRANSFER</source>
        <translation>우측 이송</translation>
    </message>
    <message>
        <source>L-TRANSFER</source>
        <translation>좌측 이송</translation>
    </message>
    <message>
        <source>SBLOWER</source>
        <translation>블로워</translation>
    </message>
    <message>
        <source>BUZZER</source>
        <translation>부저</translation>
    </message>
    <message>
        <source>PGM RESET</source>
        <translation>프로그래머 리셋</translation>
    </message>
    <message>
        <source>QUEUE</source>
        <translation>대기</translation>
    </message>
    <message>
        <source>INGRESS</source>
        <translation>진입</translation>
    </message>
    <message>
        <source>EGRESS</source>
        <translation>배출</translation>
    </message>
    <message>
        <source>RESERVE</source>
        <translation>예비</translation>
    </message>
    <message>
        <source>INPUT SIDE</source>
        <translation>투입 쪽</translation>
    </message>
    <message>
        <source>PASS SIDE</source>
        <translation>양품 쪽</translation>
    </message>
    <message>
        <source>FAIL SIDE</source>
        <translation>불량 쪽</translation>
    </message>
    <message>
        <source>PASS tube</source>
        <translation>양품 튜브</translation>
    </message>
    <message>
        <source>FAIL tube</source>
        <translation>불량 튜브</translation>
    </message>
    <message>
        <source>RUN</source>
        <translation>운전</translation>
    </message>
    <message>
        <source>EMER.</source>
        <translation>비상정지</translation>
    </message>
    <message>
        <source>INPUT/HOME</source>
        <translation>투입/원점</translation>
    </message>
</context>
<context>
    <name>MachineWindow</name>
    <message>
        <source>Simulated machine - Kolvar7100 (no real I/O card)</source>
        <translation>시뮬레이션 장비 - Kolvar7100 (실제 I/O 카드 없음)</translation>
    </message>
    <message>
        <source>Machine switches (hold to press)</source>
        <translation>장비 스위치 (누르고 있기)</translation>
    </message>
    <message>
        <source>Devices and tubes</source>
        <translation>디바이스 및 튜브</translation>
    </message>
    <message>
        <source>Faults</source>
        <translation>고장</translation>
    </message>
    <message>
        <source>Simulated &amp;machine...</source>
        <translation>시뮬레이션 장비(&amp;M)...</translation>
    </message>
    <message>
        <source>RUN</source>
        <translation>운전</translation>
    </message>
    <message>
        <source>Starts a run, or pauses and resumes it, like the console&apos;s Start button</source>
        <translation>콘솔의 시작 버튼처럼 운전을 시작하거나 일시정지하고 다시 계속합니다</translation>
    </message>
    <message>
        <source>EMER.</source>
        <translation>비상정지</translation>
    </message>
    <message>
        <source>Stops the machine at once (emergency); Start refuses while it is held</source>
        <translation>장비를 즉시 멈춥니다(비상정지). 누르고 있는 동안 시작할 수 없습니다</translation>
    </message>
    <message>
        <source>INPUT/HOME</source>
        <translation>투입/원점</translation>
    </message>
    <message>
        <source>Moves the input cylinder to the other side, like the console&apos;s Input / Home button</source>
        <translation>콘솔의 투입 / 원점 버튼처럼 투입 실린더를 반대쪽으로 옮깁니다</translation>
    </message>
    <message>
        <source>%1 (in %2)</source>
        <translation>%1 (입력 %2)</translation>
    </message>
    <message>
        <source>Add %1 devices to the input tube</source>
        <translation>투입 튜브에 디바이스 %1개 추가</translation>
    </message>
    <message>
        <source>Adds new devices on top of those in the input tube</source>
        <translation>투입 튜브에 있는 디바이스 위에 새 디바이스를 더합니다</translation>
    </message>
    <message>
        <source>Empty the input tube</source>
        <translation>투입 튜브 비우기</translation>
    </message>
    <message>
        <source>Takes every device out of the input tube: the supply finds no device at the queue</source>
        <translation>투입 튜브의 디바이스를 모두 꺼냅니다. 공급부가 대기에서 디바이스를 찾지 못합니다</translation>
    </message>
    <message>
        <source>The tube is taken out with its devices; unchecked puts an empty tube in its place</source>
        <translation>튜브를 디바이스와 함께 뺍니다. 해제하면 빈 튜브를 끼웁니다</translation>
    </message>
    <message>
        <source>PASS tube taken away</source>
        <translation>양품 튜브 빼기</translation>
    </message>
    <message>
        <source>FAIL tube taken away</source>
        <translation>불량 튜브 빼기</translation>
    </message>
    <message>
        <source>Device sticks (2 blows free it)</source>
        <translation>디바이스 걸림 (블로우 2회에 빠짐)</translation>
    </message>
    <message>
        <source>The device on the lade does not fall off until the blower (out 13) has blown twice</source>
        <translation>블로워(출력 13)가 두 번 불 때까지 레이드의 디바이스가 떨어지지 않습니다</translation>
    </message>
    <message>
        <source>Device stuck for good</source>
        <translation>디바이스 완전히 걸림</translation>
    </message>
    <message>
        <source>No number of blower pulses frees it: the egress alarm &quot;Can not push(lade) device!&quot; follows</source>
        <translation>블로워를 몇 번 불어도 빠지지 않습니다. 배출 알람 &quot;Can not push(lade) device!&quot;가 뒤따릅니다</translation>
    </message>
    <message>
        <source>Jam at the egress</source>
        <translation>배출구 걸림</translation>
    </message>
    <message>
        <source>A falling device stays at the egress sensor (in 3)</source>
        <translation>떨어지는 디바이스가 배출 센서(입력 3)에 머무릅니다</translation>
    </message>
    <message>
        <source>Egress sensor misses the fall</source>
        <translation>배출 센서가 떨어짐을 놓침</translation>
    </message>
    <message>
        <source>Released devices reach the tube without passing the egress sensor (in 3)</source>
        <translation>내보낸 디바이스가 배출 센서(입력 3)를 지나지 않고 튜브에 들어갑니다</translation>
    </message>
    <message>
        <source>Hand over the egress sensor</source>
        <translation>배출 센서 가리기</translation>
    </message>
    <message>
        <source>The egress sensor (in 3) sees something all the time</source>
        <translation>배출 센서(입력 3)가 계속 무언가를 감지합니다</translation>
    </message>
    <message>
        <source>Transfer does not arrive</source>
        <translation>이송부 도착 안 함</translation>
    </message>
    <message>
        <source>The transfer stops short of both side sensors (in 6 PASS SIDE, in 7 FAIL SIDE)</source>
        <translation>이송부가 양쪽 센서(입력 6 양품 쪽, 입력 7 불량 쪽)에 닿기 전에 멈춥니다</translation>
    </message>
    <message>
        <source>Double feed</source>
        <translation>이중 공급</translation>
    </message>
    <message>
        <source>Each push of the slider brings the next device along to the ingress (in 1)</source>
        <translation>슬라이더가 밀 때마다 다음 디바이스도 진입(입력 1)까지 딸려 옵니다</translation>
    </message>
    <message>
        <source>Feed miss</source>
        <translation>공급 실패</translation>
    </message>
    <message>
        <source>The slider&apos;s push leaves the device at the queue (in 0)</source>
        <translation>슬라이더가 밀어도 디바이스가 대기(입력 0)에 남습니다</translation>
    </message>
    <message>
        <source>Contact bounce</source>
        <translation>접점 채터링</translation>
    </message>
    <message>
        <source>Every input change bounces a few times before it settles; the scan takes a level only when it stays 5 ms</source>
        <translation>입력이 바뀔 때마다 몇 번 튄 후 안정됩니다. 스캔은 5 ms 동안 유지된 값만 받아들입니다</translation>
    </message>
</context>
<context>
    <name>MemberPage</name>
    <message>
        <source>List</source>
        <translation>목록</translation>
    </message>
    <message>
        <source>Member</source>
        <translation>사용자</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>이름</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>등급</translation>
    </message>
    <message>
        <source>Worker</source>
        <translation>작업자</translation>
    </message>
    <message>
        <source>Admin.</source>
        <translation>관리자</translation>
    </message>
    <message>
        <source>ID :</source>
        <translation>ID :</translation>
    </message>
    <message>
        <source>Password :</source>
        <translation>암호 :</translation>
    </message>
    <message>
        <source>Re-type :</source>
        <translation>암호 확인 :</translation>
    </message>
    <message>
        <source>Name :</source>
        <translation>이름 :</translation>
    </message>
    <message>
        <source>Number :</source>
        <translation>사번 :</translation>
    </message>
    <message>
        <source>Level :</source>
        <translation>등급 :</translation>
    </message>
    <message>
        <source>&amp;Add</source>
        <translation>추가(&amp;A)</translation>
    </message>
    <message>
        <source>&amp;Modify</source>
        <translation>수정(&amp;M)</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>삭제(&amp;D)</translation>
    </message>
</context>
<context>
    <name>MessageBox</name>
    <message>
        <source>ZorvCons</source>
        <translation>ZorvCons</translation>
    </message>
    <message>
        <source>Load remote control error!</source>
        <translation>원격 제어 라이브러리를 불러오지 못했습니다!</translation>
    </message>
    <message>
        <source>error</source>
        <translation>오류</translation>
    </message>
    <message>
        <source>INSTANCE GUARD ERROR</source>
        <translation>중복 실행 방지 오류</translation>
    </message>
    <message>
        <source>Handler is running!

Plaese step the handler after this button       
</source>
        <translation>핸들러가 동작 중입니다!

핸들러를 정지한 후 이 버튼을 누르십시오.
</translation>
    </message>
    <message>
        <source>Do you close the program?         

</source>
        <translation>프로그램을 종료하시겠습니까?

</translation>
    </message>
    <message>
        <source>EXIT</source>
        <translation>종료</translation>
    </message>
    <message>
        <source>No records database</source>
        <translation>기록 데이터베이스 없음</translation>
    </message>
    <message>
        <source>The records database cannot be reached: the work report is not written now.

The counts are kept in the device journal and will be written at the next start.

</source>
        <translation>기록 데이터베이스에 연결할 수 없어 지금은 작업 보고서를 기록하지 않습니다.

수량은 디바이스 저널에 보관되며 다음 시작 시 기록됩니다.

</translation>
    </message>
    <message>
        <source>No items!       <byte value="xd"/>
</source>
        <translation>항목이 없습니다!</translation>
    </message>
    <message>
        <source>Do you want process....?</source>
        <translation>처리하시겠습니까?</translation>
    </message>
    <message>
        <source>Work project</source>
        <translation>작업 프로젝트</translation>
    </message>
    <message>
        <source>Selected data be deleted forever          

Continue ?

</source>
        <translation>선택한 데이터가 영구히 삭제됩니다.

계속하시겠습니까?

</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>삭제</translation>
    </message>
    <message>
        <source>The devices cannot be read from the records database.

A database made before the device table gets it with zorv-provision.</source>
        <translation>기록 데이터베이스에서 디바이스를 읽을 수 없습니다.

디바이스 테이블 이전에 만든 데이터베이스는 zorv-provision으로 테이블을 추가하십시오.</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>디바이스</translation>
    </message>
    <message>
        <source>Type a serial number or a device name, or a part of one.</source>
        <translation>시리얼 번호나 디바이스 이름 또는 그 일부를 입력하십시오.</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>찾기</translation>
    </message>
    <message>
        <source>Save CSV</source>
        <translation>CSV 저장</translation>
    </message>
    <message>
        <source>Program is going to shutdown

for the connections with database is problem.    

</source>
        <translation>데이터베이스 연결에 문제가 있어

프로그램을 종료합니다.

</translation>
    </message>
    <message>
        <source>DATABASE ACCESS ERROR</source>
        <translation>데이터베이스 접근 오류</translation>
    </message>
    <message>
        <source>Would you modify the selected member?         

</source>
        <translation>선택한 사용자를 수정하시겠습니까?

</translation>
    </message>
    <message>
        <source>Selected member be deleted forever         

Continue?

</source>
        <translation>선택한 사용자가 영구히 삭제됩니다.

계속하시겠습니까?

</translation>
    </message>
    <message>
        <source>Please press the button after 

checked the items to delete.         

</source>
        <translation>삭제할 항목을 체크한 후

버튼을 누르십시오.

</translation>
    </message>
    <message>
        <source>MODIFY</source>
        <translation>수정</translation>
    </message>
    <message>
        <source>DELETE</source>
        <translation>삭제</translation>
    </message>
    <message>
        <source>DATABASE CONNECT ERROR</source>
        <translation>데이터베이스 연결 오류</translation>
    </message>
    <message>
        <source>input the item    </source>
        <translation>항목을 입력하십시오</translation>
    </message>
    <message>
        <source>The search condition is not input         <byte value="xd"/>
</source>
        <translation>검색 조건이 입력되지 않았습니다</translation>
    </message>
    <message>
        <source>Not found at work sheet.        <byte value="xd"/>
</source>
        <translation>작업 보고서에 없습니다.</translation>
    </message>
    <message>
        <source>Selected data be deleted forever         

Continue?</source>
        <translation>선택한 데이터가 영구히 삭제됩니다.

계속하시겠습니까?</translation>
    </message>
    <message>
        <source>Please press the button after checked the items to delete.       

</source>
        <translation>삭제할 항목을 체크한 후 버튼을 누르십시오.

</translation>
    </message>
    <message>
        <source>Save file</source>
        <translation>파일 저장</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>검색</translation>
    </message>
    <message>
        <source>Update this context?         

</source>
        <translation>이 내용으로 변경하시겠습니까?

</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>변경</translation>
    </message>
    <message>
        <source>Set up more than &apos;0&apos; length at least.     

</source>
        <translation>길이를 &apos;0&apos;보다 크게 설정하십시오.

</translation>
    </message>
    <message>
        <source>Save this environments?         

</source>
        <translation>이 설정을 저장하시겠습니까?

</translation>
    </message>
    <message>
        <source>Please select the port!         

</source>
        <translation>포트를 선택하십시오!

</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>저장</translation>
    </message>
    <message>
        <source>SAVE ERROR</source>
        <translation>저장 오류</translation>
    </message>
    <message>
        <source>Empty Queue &amp; Ingress. 

Run Pilot mode ?

</source>
        <translation>대기와 진입이 비어 있습니다.

시험 운전 모드로 운전하시겠습니까?

</translation>
    </message>
    <message>
        <source>Cannot enter the workspace %1: %2.

The operator&apos;s account must be in the group zorv (adduser NAME zorv, then log in again) and the folder must exist.</source>
        <translation>작업 폴더 %1에 들어갈 수 없습니다: %2.

작업자 계정이 zorv 그룹에 있어야 하고(adduser NAME zorv 후 다시 로그인) 폴더가 있어야 합니다.</translation>
    </message>
    <message>
        <source>The console cannot make sure that it runs only once:

%1.

Another user could start a second console beside this one. Have the administrator remove it, then start the console again.</source>
        <translation>콘솔이 한 번만 실행되도록 보장할 수 없습니다:

%1.

다른 사용자가 콘솔을 하나 더 실행할 수 있습니다. 관리자에게 원인을 없애 달라고 한 후 콘솔을 다시 시작하십시오.</translation>
    </message>
    <message>
        <source>The workspace %1 has no records database (%2).

Make it once in the workspace with

    cd %1
    zorv-provision --admin-id ID --admin-name NAME

(it asks for the administrator&apos;s password), then start the console again.</source>
        <translation>작업 폴더 %1에 기록 데이터베이스(%2)가 없습니다.

작업 폴더에서 한 번 다음 명령으로 만드십시오.

    cd %1
    zorv-provision --admin-id ID --admin-name NAME

(관리자 암호를 묻습니다) 그다음 콘솔을 다시 시작하십시오.</translation>
    </message>
    <message>
        <source>The devices could not be saved to
%1

%2</source>
        <translation>디바이스를 다음 파일에 저장하지 못했습니다.
%1

%2</translation>
    </message>
    <message>
        <source>The devices could not be saved to
%1

The file could not be written.</source>
        <translation>디바이스를 다음 파일에 저장하지 못했습니다.
%1

파일을 쓸 수 없습니다.</translation>
    </message>
    <message>
        <source>Enter required item(s)!         

</source>
        <translation>필수 항목을 입력하십시오!

</translation>
    </message>
    <message>
        <source>The password is not input         

</source>
        <translation>암호가 입력되지 않았습니다.

</translation>
    </message>
    <message>
        <source>The same ID is registered         

</source>
        <translation>같은 ID가 등록되어 있습니다.

</translation>
    </message>
    <message>
        <source>The same ID is registered already. Please try again.         

</source>
        <translation>같은 ID가 이미 등록되어 있습니다. 다시 시도하십시오.

</translation>
    </message>
    <message>
        <source>Checked rows not deleted: %1

The database holds no row with exactly their Device, File name and Date any more (deleted or changed elsewhere since the search). They stay checked in the list; search again to see the records as they are.</source>
        <translation>체크한 행 중 삭제되지 않은 행: %1

데이터베이스에 디바이스, 파일 이름, 날짜가 똑같은 행이 더 이상 없습니다(검색 후 다른 곳에서 삭제되거나 바뀜). 목록에 체크된 채로 남습니다. 현재 기록을 보려면 다시 검색하십시오.</translation>
    </message>
</context>
<context>
    <name>ParetoChart</name>
    <message>
        <source>Other alarms</source>
        <translation>기타 알람</translation>
    </message>
    <message>
        <source>Alarm without text</source>
        <translation>내용 없는 알람</translation>
    </message>
    <message>
        <source>1 stop</source>
        <translation>1회 정지</translation>
    </message>
    <message>
        <source>%1 stops</source>
        <translation>%1회 정지</translation>
    </message>
    <message>
        <source>stops</source>
        <translation>정지 횟수</translation>
    </message>
    <message>
        <source>lost time</source>
        <translation>손실 시간</translation>
    </message>
    <message>
        <source>cumulative share</source>
        <translation>누적 비율</translation>
    </message>
    <message>
        <source>still stopping the line</source>
        <translation>아직 라인 정지 중</translation>
    </message>
    <message>
        <source>No alarm has stopped the line in this shift</source>
        <translation>이번 교대에 라인을 멈춘 알람이 없습니다</translation>
    </message>
    <message>
        <source>1 stop, %1 lost</source>
        <translation>1회 정지, %1 손실</translation>
    </message>
    <message>
        <source>%1 stops, %2 lost</source>
        <translation>%1회 정지, %2 손실</translation>
    </message>
    <message>
        <source>cumulative %1</source>
        <translation>누적 %1</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1분</translation>
    </message>
</context>
<context>
    <name>Pictures</name>
    <message>
        <source>INSERTED</source>
        <translation>삽입됨</translation>
    </message>
    <message>
        <source>PROGRAMMING</source>
        <translation>프로그래밍 중</translation>
    </message>
    <message>
        <source>PASS</source>
        <translation>양품</translation>
    </message>
    <message>
        <source>FAIL</source>
        <translation>불량</translation>
    </message>
    <message>
        <source>EMPTY</source>
        <translation>비어 있음</translation>
    </message>
    <message>
        <source>EXIT</source>
        <translation>종료</translation>
    </message>
    <message>
        <source>EMERGENCY</source>
        <translation>비상정지</translation>
    </message>
    <message>
        <source>START</source>
        <translation>시작</translation>
    </message>
    <message>
        <source>PAUSE</source>
        <translation>일시정지</translation>
    </message>
    <message>
        <source>RUN</source>
        <translation>운전</translation>
    </message>
    <message>
        <source>CYCLE END</source>
        <translation>사이클 종료</translation>
    </message>
    <message>
        <source>TUBE END</source>
        <translation>튜브 끝</translation>
    </message>
    <message>
        <source>INPUT</source>
        <translation>투입</translation>
    </message>
    <message>
        <source>HOME</source>
        <translation>원점</translation>
    </message>
    <message>
        <source>PRJ</source>
        <translation>프로젝트</translation>
    </message>
</context>
<context>
    <name>ProductionWindow</name>
    <message>
        <source>Production</source>
        <translation>생산</translation>
    </message>
    <message>
        <source>Run</source>
        <translation>운전</translation>
    </message>
    <message>
        <source>Shift</source>
        <translation>교대</translation>
    </message>
    <message>
        <source>Run in progress</source>
        <translation>운전 중</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>일시정지</translation>
    </message>
    <message>
        <source>Stopped by an alarm: %1</source>
        <translation>알람으로 정지: %1</translation>
    </message>
    <message>
        <source>Emergency stop</source>
        <translation>비상정지</translation>
    </message>
    <message>
        <source>Last run</source>
        <translation>지난 운전</translation>
    </message>
    <message>
        <source>No run yet</source>
        <translation>아직 운전 없음</translation>
    </message>
    <message>
        <source>&amp;Production...</source>
        <translation>생산 현황(&amp;P)...</translation>
    </message>
    <message>
        <source>Socket &amp;changed...</source>
        <translation>소켓 교체(&amp;C)...</translation>
    </message>
    <message>
        <source>The programming socket was changed?

Its insertion count (%1) starts again at 0.</source>
        <translation>프로그래밍 소켓을 교체했습니까?

삽입 횟수(%1)가 0부터 다시 시작됩니다.</translation>
    </message>
</context>
<context>
    <name>QuarterChart</name>
    <message>
        <source>devices per hour</source>
        <translation>시간당 디바이스</translation>
    </message>
    <message>
        <source>yield</source>
        <translation>수율</translation>
    </message>
    <message>
        <source>time stopped by alarms</source>
        <translation>알람 정지 시간</translation>
    </message>
    <message>
        <source>No device counted in this shift yet</source>
        <translation>이번 교대에 아직 센 디바이스가 없습니다</translation>
    </message>
    <message>
        <source>1 device, %1 /h</source>
        <translation>디바이스 1개, %1 /h</translation>
    </message>
    <message>
        <source>%1 devices, %2 /h</source>
        <translation>디바이스 %1개, %2 /h</translation>
    </message>
    <message>
        <source>yield %1</source>
        <translation>수율 %1</translation>
    </message>
    <message>
        <source>stopped by alarms %1</source>
        <translation>알람 정지 %1</translation>
    </message>
</context>
<context>
    <name>RunPage</name>
    <message>
        <source>queue wait</source>
        <translation>대기 기다림</translation>
    </message>
    <message>
        <source>feed and lade</source>
        <translation>공급 및 레이드</translation>
    </message>
    <message>
        <source>programming</source>
        <translation>프로그래밍</translation>
    </message>
    <message>
        <source>egress wait</source>
        <translation>배출 기다림</translation>
    </message>
    <message>
        <source>transfer and sorting</source>
        <translation>이송 및 분류</translation>
    </message>
    <message>
        <source>%1 devices (%2 pass, %3 fail)    %4 /h since the start, %5 /h over the last %6    yield %7 %</source>
        <translation>디바이스 %1개 (양품 %2, 불량 %3)    시작 후 %4 /h, 최근 %6개 %5 /h    수율 %7 %</translation>
    </message>
    <message>
        <source>    target in %1:%2:%3</source>
        <translation>    목표까지 %1:%2:%3</translation>
    </message>
    <message>
        <source>Cycle time per device, last %1</source>
        <translation>디바이스별 사이클 시간, 최근 %1개</translation>
    </message>
    <message>
        <source>No device yet</source>
        <translation>아직 디바이스 없음</translation>
    </message>
    <message>
        <source>older  ←  devices  →  newer   (red mark: failed)</source>
        <translation>이전  ←  디바이스  →  최근   (빨간 표시: 불량)</translation>
    </message>
    <message>
        <source>Stage means</source>
        <translation>단계별 평균</translation>
    </message>
    <message>
        <source>Pace: not known yet</source>
        <translation>속도 결정 단계: 아직 모름</translation>
    </message>
    <message>
        <source>The pace is set by: %1</source>
        <translation>속도를 정하는 단계: %1</translation>
    </message>
    <message>
        <source>Yield over the socket&apos;s insertions    socket: %1 of %2 insertions (%3 %)</source>
        <translation>소켓 삽입 횟수별 수율    소켓: %2회 중 %1회 (%3 %)</translation>
    </message>
    <message>
        <source>life</source>
        <translation>수명</translation>
    </message>
    <message>
        <source>insertions</source>
        <translation>삽입 횟수</translation>
    </message>
    <message>
        <source>No device counted on this socket yet</source>
        <translation>이 소켓으로 아직 센 디바이스가 없습니다</translation>
    </message>
</context>
<context>
    <name>SeparatorDialog</name>
    <message>
        <source>Save file</source>
        <translation>파일 저장</translation>
    </message>
    <message>
        <source>Split</source>
        <translation>구분</translation>
    </message>
    <message>
        <source>Default sign(  ; )</source>
        <translation>기본 기호(  ; )</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>확인(&amp;O)</translation>
    </message>
</context>
<context>
    <name>SetupSheet</name>
    <message>
        <source>General options</source>
        <translation>일반 옵션</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>닫기(&amp;C)</translation>
    </message>
    <message>
        <source>General</source>
        <translation>일반</translation>
    </message>
    <message>
        <source>Times </source>
        <translation>시간 </translation>
    </message>
    <message>
        <source>Member </source>
        <translation>사용자 </translation>
    </message>
</context>
<context>
    <name>ShiftPage</name>
    <message>
        <source>by lost time</source>
        <translation>손실 시간순</translation>
    </message>
    <message>
        <source>by count</source>
        <translation>횟수순</translation>
    </message>
    <message>
        <source>Devices per hour and yield, per quarter hour</source>
        <translation>15분 단위 시간당 디바이스와 수율</translation>
    </message>
    <message>
        <source>Stops by alarm</source>
        <translation>알람별 정지</translation>
    </message>
    <message>
        <source>Shift since %1 (the last hour)</source>
        <translation>%1부터 교대 (최근 1시간)</translation>
    </message>
    <message>
        <source>Shift since %1 (the last %2 hours)</source>
        <translation>%1부터 교대 (최근 %2시간)</translation>
    </message>
    <message>
        <source>1 device, %1 /h, yield %2</source>
        <translation>디바이스 1개, %1 /h, 수율 %2</translation>
    </message>
    <message>
        <source>%1 devices, %2 /h, yield %3</source>
        <translation>디바이스 %1개, %2 /h, 수율 %3</translation>
    </message>
    <message>
        <source>No device counted yet</source>
        <translation>아직 센 디바이스가 없습니다</translation>
    </message>
    <message>
        <source>1 alarm stop, %1 lost</source>
        <translation>알람 정지 1회, %1 손실</translation>
    </message>
    <message>
        <source>%1 alarm stops, %2 lost</source>
        <translation>알람 정지 %1회, %2 손실</translation>
    </message>
</context>
<context>
    <name>StartupWindow</name>
    <message>
        <source>Start-up log</source>
        <translation>시작 로그</translation>
    </message>
</context>
<context>
    <name>StateBanner</name>
    <message>
        <source>Machine state</source>
        <translation>장비 상태</translation>
    </message>
    <message>
        <source>State</source>
        <translation>상태</translation>
    </message>
    <message>
        <source>State detail</source>
        <translation>상태 설명</translation>
    </message>
    <message>
        <source>SIMULATED</source>
        <translation>시뮬레이션</translation>
    </message>
    <message>
        <source>Simulated machine</source>
        <translation>시뮬레이션 장비</translation>
    </message>
    <message>
        <source>Alarm help</source>
        <translation>알람 도움말</translation>
    </message>
    <message>
        <source>Cause</source>
        <translation>원인</translation>
    </message>
    <message>
        <source>Remedy</source>
        <translation>조치</translation>
    </message>
    <message>
        <source>STARTING</source>
        <translation>시작 준비</translation>
    </message>
    <message>
        <source>READY</source>
        <translation>준비</translation>
    </message>
    <message>
        <source>RUNNING</source>
        <translation>운전 중</translation>
    </message>
    <message>
        <source>PAUSED</source>
        <translation>일시정지</translation>
    </message>
    <message>
        <source>CYCLE END</source>
        <translation>사이클 종료</translation>
    </message>
    <message>
        <source>TUBE END</source>
        <translation>튜브 끝</translation>
    </message>
    <message>
        <source>ALARM</source>
        <translation>알람</translation>
    </message>
    <message>
        <source>NO CARD</source>
        <translation>카드 없음</translation>
    </message>
    <message>
        <source>The handler is getting ready</source>
        <translation>핸들러를 준비하고 있습니다</translation>
    </message>
    <message>
        <source>Press START (F5) to run</source>
        <translation>시작(F5)을 누르면 운전합니다</translation>
    </message>
    <message>
        <source>The handler is running</source>
        <translation>핸들러가 운전 중입니다</translation>
    </message>
    <message>
        <source>Paused: START (F5) goes on</source>
        <translation>일시정지: 시작(F5)을 누르면 계속합니다</translation>
    </message>
    <message>
        <source>The devices under way are finished, then the run ends</source>
        <translation>진행 중인 디바이스를 마친 후 운전을 끝냅니다</translation>
    </message>
    <message>
        <source>The input tube is used up, then the run ends</source>
        <translation>투입 튜브를 다 쓴 후 운전을 끝냅니다</translation>
    </message>
    <message>
        <source>The handler has stopped: see the log</source>
        <translation>핸들러가 멈췄습니다. 로그를 보십시오</translation>
    </message>
    <message>
        <source>No I/O card: the handler cannot start (see the log)</source>
        <translation>I/O 카드 없음: 핸들러를 시작할 수 없습니다(로그 참조)</translation>
    </message>
    <message>
        <source>Cause:</source>
        <translation>원인:</translation>
    </message>
    <message>
        <source>Remedy:</source>
        <translation>조치:</translation>
    </message>
</context>
<context>
    <name>TimesPage</name>
    <message>
        <source>Time(msec)</source>
        <translation>시간(msec)</translation>
    </message>
    <message>
        <source>Failure</source>
        <translation>불량</translation>
    </message>
    <message>
        <source>Program</source>
        <translation>프로그램</translation>
    </message>
    <message>
        <source>&amp;Default</source>
        <translation>기본값(&amp;D)</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>저장(&amp;S)</translation>
    </message>
    <message>
        <source>Buzzer</source>
        <translation>부저</translation>
    </message>
    <message>
        <source>Blower</source>
        <translation>블로워</translation>
    </message>
    <message>
        <source>Repeat</source>
        <translation>반복</translation>
    </message>
    <message>
        <source>Cylinder work</source>
        <translation>실린더 동작</translation>
    </message>
    <message>
        <source>Slider work</source>
        <translation>슬라이더 동작</translation>
    </message>
    <message>
        <source>Blower work</source>
        <translation>블로워 동작</translation>
    </message>
    <message>
        <source>ZIF open</source>
        <translation>소켓 열림</translation>
    </message>
    <message>
        <source>ZIF close</source>
        <translation>소켓 닫힘</translation>
    </message>
    <message>
        <source>Input wait</source>
        <translation>투입 대기</translation>
    </message>
    <message>
        <source>Slider wait</source>
        <translation>슬라이더 대기</translation>
    </message>
    <message>
        <source>Transfer wait</source>
        <translation>이송 대기</translation>
    </message>
    <message>
        <source>Timeout</source>
        <translation>시간 초과</translation>
    </message>
    <message>
        <source>Defect</source>
        <translation>불량 판정</translation>
    </message>
    <message>
        <source>Simulate</source>
        <translation>시뮬레이션</translation>
    </message>
    <message>
        <source>Marker work</source>
        <translation>마커 동작</translation>
    </message>
    <message>
        <source>Dryer work</source>
        <translation>건조기 동작</translation>
    </message>
    <message>
        <source>sec</source>
        <translation>초</translation>
    </message>
</context>
<context>
    <name>WorkReportDialog</name>
    <message>
        <source>Work report</source>
        <translation>작업 보고서</translation>
    </message>
    <message>
        <source>Search result</source>
        <translation>검색 결과</translation>
    </message>
    <message>
        <source>Search item</source>
        <translation>검색 항목</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>디바이스</translation>
    </message>
    <message>
        <source>File name</source>
        <translation>파일 이름</translation>
    </message>
    <message>
        <source>Member</source>
        <translation>사용자</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>날짜</translation>
    </message>
    <message>
        <source>Date from</source>
        <translation>시작 날짜</translation>
    </message>
    <message>
        <source>Date to</source>
        <translation>끝 날짜</translation>
    </message>
    <message>
        <source>~</source>
        <translation>~</translation>
    </message>
    <message>
        <source>De&amp;vices...</source>
        <translation>디바이스(&amp;V)...</translation>
    </message>
    <message>
        <source>Checksum</source>
        <translation>체크섬</translation>
    </message>
    <message>
        <source>Total</source>
        <translation>합계</translation>
    </message>
    <message>
        <source>Pass</source>
        <translation>양품</translation>
    </message>
    <message>
        <source>Fail</source>
        <translation>불량</translation>
    </message>
    <message>
        <source>Man</source>
        <translation>작업자</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>시간</translation>
    </message>
    <message>
        <source>&amp;Search</source>
        <translation>검색(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>삭제(&amp;D)</translation>
    </message>
    <message>
        <source>&amp;Print</source>
        <translation>인쇄(&amp;P)</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>저장(&amp;S)</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>디바이스</translation>
    </message>
</context>
<context>
    <name>app</name>
    <message>
        <source>Ready</source>
        <translation>준비</translation>
    </message>
</context>
<context>
    <name>iotrace::Chart</name>
    <message>
        <source>time to alarm</source>
        <translation>알람까지 시간</translation>
    </message>
    <message>
        <source>supply step</source>
        <translation>공급 단계</translation>
    </message>
    <message>
        <source>egress step</source>
        <translation>배출 단계</translation>
    </message>
    <message>
        <source>alarm</source>
        <translation>알람</translation>
    </message>
</context>
</TS>
