<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>AboutDialog</name>
    <message>
        <source>About ZorvCons</source>
        <translation>ZorvCons 정보</translation>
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
    <message>
        <source>Ready</source>
        <translation>준비</translation>
    </message>
</context>
<context>
    <name>CManualIoDlg</name>
    <message>
        <source>%1 sensor</source>
        <translation>%1 센서</translation>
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
        <translation>PRJ</translation>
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
    <name>DevicesDialog</name>
    <message>
        <source>Devices</source>
        <translation>디바이스</translation>
    </message>
    <message>
        <source>Serial &amp;number or device name:</source>
        <translation>시리얼 번호 또는 디바이스 이름(&amp;N):</translation>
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
</context>
<context>
    <name>ProductionWindow</name>
    <message>
        <source>Production</source>
        <translation>생산</translation>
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
</context>
<context>
    <name>StartupWindow</name>
    <message>
        <source>Start-up log</source>
        <translation>시작 로그</translation>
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
        <translation>암호</translation>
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
