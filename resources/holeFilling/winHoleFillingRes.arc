<!-- Plenvue texture pack -->
<?xml version="1.0" ?>
<VYR_RCC>
    <RESOURCE_TEXTURE FILE="holeFill32.png" ID="RES_HOLE_FILL32" FILTER="2" PRIORITY="1" />
</VYR_RCC>
