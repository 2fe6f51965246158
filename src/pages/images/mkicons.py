#!/usr/bin/env python3
# Run in src/pages/images: writes the XPM files and ../TreeImages.qrc.
# Draws the configuration tree's pictures as 16x16 XPM images.
import math
W=16
def blank(): return [['.']*W for _ in range(W)]
def px(g,x,y,c):
    if 0<=x<W and 0<=y<W: g[y][x]=c
def rect(g,x0,y0,x1,y1,c,fill=None):
    for y in range(y0,y1+1):
        for x in range(x0,x1+1):
            edge = x in (x0,x1) or y in (y0,y1)
            if edge: px(g,x,y,c)
            elif fill: px(g,x,y,fill)
def line(g,x0,y0,x1,y1,c):
    n=max(abs(x1-x0),abs(y1-y0))
    for i in range(n+1):
        px(g,round(x0+(x1-x0)*i/max(n,1)),round(y0+(y1-y0)*i/max(n,1)),c)
def circle(g,cx,cy,r,c,fill=None):
    for y in range(W):
        for x in range(W):
            d=math.hypot(x-cx,y-cy)
            if abs(d-r)<0.6: px(g,x,y,c)
            elif fill and d<r-0.4: px(g,x,y,fill)
pal={'.':'None','k':'#202020','w':'#FFFFFF','b':'#2050C0','l':'#80A8F0','g':'#208020','G':'#90D090',
     'r':'#D02020','R':'#F0A0A0','y':'#E0B000','Y':'#F8E890','s':'#808080','S':'#C8C8C8','o':'#E07000','p':'#8040A0'}
icons={}
g=blank(); circle(g,7.5,7.5,7,'b','l'); rect(g,7,6,8,12,'w','w'); rect(g,7,3,8,4,'w','w'); icons[0]=g  # device information
g=blank(); circle(g,7.5,7.5,6,'k','S'); circle(g,7.5,7.5,2.2,'k','w')
for a in range(0,360,45):
    x=7.5+7*math.cos(math.radians(a)); y=7.5+7*math.sin(math.radians(a)); px(g,round(x),round(y),'k')
icons[1]=g  # system settings
g=blank(); rect(g,2,1,13,14,'k','w')
for y in (4,6,8,10,12): line(g,4,y,11,y,'s')
icons[2]=g  # text descriptions
g=blank(); rect(g,1,1,14,14,'g','G'); rect(g,7,4,8,11,'g','g'); rect(g,4,7,11,8,'g','g'); icons[3]=g  # additional properties
g=blank(); line(g,7,15,7,5,'k'); line(g,8,15,8,5,'k'); circle(g,7.5,4,1.5,'r','r')
for r in (4,6):
    for a in range(200,341,10):
        px(g,round(7.5+r*math.cos(math.radians(a))),round(4+r*math.sin(math.radians(a))),'b')
icons[4]=g  # channels
g=blank(); line(g,1,5,12,5,'b'); line(g,9,2,12,5,'b'); line(g,9,8,12,5,'b'); line(g,3,10,14,10,'o'); line(g,3,10,6,7,'o'); line(g,3,10,6,13,'o'); icons[5]=g  # gateways
g=blank(); rect(g,1,4,14,13,'y','Y'); rect(g,1,2,6,4,'y','Y'); icons[6]=g  # folder
g=blank(); rect(g,2,1,13,14,'k','S')
for y in (3,6,9,12):
    for x in (4,7,10): rect(g,x,y,x+1,y+1,'k','k')
icons[7]=g  # local keypads
g=blank(); rect(g,6,2,14,13,'k','w'); line(g,0,7,9,7,'g'); line(g,0,8,9,8,'g'); line(g,6,4,9,7,'g'); line(g,6,11,9,8,'g'); icons[8]=g  # inputs
g=blank(); rect(g,1,2,9,13,'k','w'); line(g,5,7,15,7,'r'); line(g,5,8,15,8,'r'); line(g,12,4,15,7,'r'); line(g,12,11,15,8,'r'); icons[9]=g  # outputs
g=blank(); circle(g,7.5,4.5,3,'k','Y'); rect(g,3,9,12,15,'k','b'); icons[10]=g  # users
g=blank(); circle(g,7.5,7.5,7,'k','w'); line(g,7,7,7,3,'k'); line(g,8,8,11,8,'r'); icons[11]=g  # timers
g=blank(); rect(g,3,7,12,14,'k','y'); circle(g,7.5,6,3.5,'k'); rect(g,7,9,8,11,'k','k')
for y in range(7,15): px(g,3,y,'k')
icons[12]=g  # arming types
g=blank(); rect(g,2,4,13,13,'k','o'); line(g,2,4,5,1,'k'); line(g,13,4,10,1,'k'); line(g,5,1,10,1,'k'); icons[13]=g  # extra equipment
g=blank(); line(g,7,1,1,7,'r'); line(g,8,1,14,7,'r'); rect(g,3,7,12,14,'k','Y'); rect(g,6,10,9,14,'k','s'); rect(g,3,12,4,13,'k','k'); icons[14]=g  # partitions
g=blank(); line(g,7,2,2,7,'b'); line(g,8,2,13,7,'b'); rect(g,3,7,12,14,'k','l'); rect(g,6,10,9,14,'k','w'); icons[15]=g  # partition
g=blank()
for i in range(9):
    for d in (0,1): px(g,7+i-d,7+i,'r'); px(g,15-i+d,7+i,'r')
icons[16]=g  # overlay: inactive (drawn over the lower right of another picture)
g=blank(); rect(g,4,1,11,14,'k','s'); rect(g,5,3,10,8,'k','G'); rect(g,5,10,6,11,'k','k'); rect(g,9,10,10,11,'k','k'); rect(g,7,12,8,13,'k','k'); line(g,10,1,10,-2,'k'); icons[17]=g  # GSM
g=blank(); circle(g,3,3,2,'k','l'); circle(g,12,3,2,'k','l'); circle(g,7.5,12,2,'k','l'); line(g,5,3,10,3,'b'); line(g,4,5,6,10,'b'); line(g,11,5,9,10,'b'); icons[18]=g  # routing: relay nodes and their links
g=blank(); line(g,7,1,1,7,'k'); line(g,8,1,14,7,'k'); rect(g,2,7,13,14,'k','G'); rect(g,4,9,6,11,'k','w'); rect(g,9,9,11,14,'k','o'); icons[19]=g  # local objects: a guarded building
g=blank(); line(g,1,1,1,14,'k'); line(g,1,14,14,14,'k'); rect(g,3,9,5,13,'k','b'); rect(g,7,4,9,13,'k','g'); rect(g,11,7,13,13,'k','o'); icons[20]=g  # statistics of remote objects
g=blank(); rect(g,1,2,14,11,'k','w'); line(g,2,7,5,7,'g'); line(g,5,7,7,3,'g'); line(g,7,3,9,10,'g'); line(g,9,10,11,7,'g'); line(g,11,7,13,7,'g'); rect(g,6,12,9,13,'k','s'); icons[21]=g  # device state
names={0:'info',1:'system',2:'descriptions',3:'additional',4:'channels',5:'gateways',6:'folder',7:'keypads',8:'inputs',
       9:'outputs',10:'users',11:'timers',12:'armingtypes',13:'equipment',14:'partitions',15:'partition',16:'inactive',17:'gsm',18:'routing',19:'localobjects',20:'statistics',21:'state'}
for i,g in icons.items():
    used=sorted(set(c for row in g for c in row))
    lines=['/* XPM */','static const char* image%d[] = {'%i,'"16 16 %d 1",'%len(used)]
    lines+=['"%s c %s",'%(c,pal[c]) for c in used]
    lines+=['"%s"%s'%(''.join(row), ',' if k<15 else '') for k,row in enumerate(g)]
    lines+=['};']
    open('%02d-%s.xpm'%(i,names[i]),'w').write('\n'.join(lines)+'\n')
with open('../TreeImages.qrc','w') as f:
    f.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n<qresource prefix="/tree">\n')
    for i in sorted(icons): f.write('  <file alias="%d.xpm">images/%02d-%s.xpm</file>\n'%(i,i,names[i]))
    f.write('</qresource>\n</RCC>\n')
